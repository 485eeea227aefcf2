#pragma once

// The frames of the reset service's channel, spoken inside TLS by
// zelvane-resetd and by the client transport. A frame is a 4-byte header
// (type, version, payload length as 16-bit big-endian) and its payload.
// Each type has its own largest payload, and a header is judged against it
// before a single payload byte is read, so no peer decides how much we
// buffer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/ResetProtocol.h"

namespace zelvane::server::wire {

constexpr std::size_t kHeaderSize = 4;
constexpr std::uint8_t kVersion = 1;

enum class FrameType : std::uint8_t {
    // Client to service.
    kLogin = 0x01,    // the operator's DN and password
    kLookUp = 0x02,   // an extension name
    kRequest = 0x03,  // extension ID and one 260-byte request block
    // Service to client.
    kLoginReply = 0x81,   // status and a message
    kLookUpReply = 0x82,  // status and the extension ID
    kReply = 0x83,        // one 260-byte reply block
    kRefusal = 0x8f,      // status and a message; the service closes after it
};

// Limits of the login payload. An empty password is refused outright: LDAP
// takes a simple bind without a password as an anonymous one.
constexpr std::size_t kMaxDnBytes = 1024;
constexpr std::size_t kMaxPasswordBytes = 512;
constexpr std::size_t kMaxExtensionNameBytes = 64;
constexpr std::size_t kMaxMessageBytes = 512;
constexpr std::size_t kRequestPayloadSize = 4 + netclient::kResetBlockSize;

// Largest payload a frame of that type may carry; nothing for a type that
// does not exist.
std::optional<std::size_t> MaxPayloadFor(std::uint8_t type);

struct FrameHeader {
    FrameType type = FrameType::kRefusal;
    std::size_t length = 0;
};

enum class HeaderFault { kNone, kBadVersion, kUnknownType, kTooLong };

// Reads the 4 header bytes. On kNone, *header holds the type and length.
HeaderFault DecodeHeader(const unsigned char (&bytes)[kHeaderSize], FrameHeader* header);

struct Frame {
    FrameType type = FrameType::kRefusal;
    std::vector<unsigned char> payload;
};

// The bytes of a whole frame. Nothing when the payload is longer than the
// type allows.
std::optional<std::vector<unsigned char>> EncodeFrame(FrameType type,
                                                      const std::vector<unsigned char>& payload);

// --- Payloads. ---

// Login: 16-bit length and bytes of the DN, then of the password.
struct LoginPayload {
    std::string dn;
    std::string password;
};
std::vector<unsigned char> EncodeLogin(std::string_view dn, std::string_view password);
// Nothing unless both lengths are exact, the DN is 1 to kMaxDnBytes bytes,
// the password 1 to kMaxPasswordBytes, and neither holds a NUL.
std::optional<LoginPayload> DecodeLogin(const std::vector<unsigned char>& payload);

// LoginReply and Refusal: 32-bit status, then the message's bytes.
struct StatusPayload {
    std::uint32_t status = 0;
    std::string message;
};
std::vector<unsigned char> EncodeStatus(std::uint32_t status, std::string_view message);
std::optional<StatusPayload> DecodeStatus(const std::vector<unsigned char>& payload);

// LookUpReply: 32-bit status, 32-bit extension ID.
struct LookUpReplyPayload {
    std::uint32_t status = 0;
    std::uint32_t extensionId = 0;
};
std::vector<unsigned char> EncodeLookUpReply(std::uint32_t status, std::uint32_t extensionId);
std::optional<LookUpReplyPayload> DecodeLookUpReply(const std::vector<unsigned char>& payload);

// Request: 32-bit extension ID, then the block.
struct RequestPayload {
    std::uint32_t extensionId = 0;
    netclient::ResetBlock block{};
};
std::vector<unsigned char> EncodeRequest(std::uint32_t extensionId,
                                         const netclient::ResetBlock& block);
// Nothing unless the payload is exactly kRequestPayloadSize bytes.
std::optional<RequestPayload> DecodeRequest(const std::vector<unsigned char>& payload);

// Reply: the block alone.
std::optional<netclient::ResetBlock> DecodeReply(const std::vector<unsigned char>& payload);

// Statuses of LoginReply, LookUpReply and Refusal.
namespace status {
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kLoginRefused = 1;     // the directory refused the DN or password
constexpr std::uint32_t kDirectoryDown = 2;    // the login could not be checked
constexpr std::uint32_t kTooManyAttempts = 3;  // the operator's rate limit
constexpr std::uint32_t kMalformed = 4;        // a frame the service cannot read
constexpr std::uint32_t kNoSuchExtension = 5;  // LookUp of an unknown name
constexpr std::uint32_t kNotLoggedIn = 6;      // anything before a successful login
}  // namespace status

}  // namespace zelvane::server::wire
