/*
 * Lays out the frames of the reset service's channel and the payload of each frame type, with
 * every multi-byte number big-endian. EncodeFrame puts the 4-byte header in front of a payload,
 * refusing payloads over their type's limit. DecodeHeader checks a received header against the
 * same MaxPayloadFor limit before any payload byte is read. Each payload type has an Encode and
 * Decode pair. The decoders return nothing when the payload's size does not fit its layout,
 * instead of reading part of it.
 */
#include "server/wire/Frame.h"

#include <algorithm>
#include <cstring>

namespace zelvane::server::wire {

namespace {

// Most significant byte first: 0x01020304 is stored as 01 02 03 04.
void PutU32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((value >> (24 - 8 * i)) & 0xff);
}

std::uint32_t GetU32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// A 16-bit length followed by that many bytes, read from payload at *offset
// without passing its end.
std::optional<std::string> TakeCounted(const std::vector<unsigned char>& payload,
                                       std::size_t* offset) {
    // Counting the bytes left avoids adding to *offset; this needs *offset <= payload.size(),
    // which the callers keep.
    if (payload.size() - *offset < 2) return std::nullopt;
    const std::size_t length =
        (std::size_t{payload[*offset]} << 8) | std::size_t{payload[*offset + 1]};
    *offset += 2;
    // The length may be up to 0xffff, and it is refused when fewer bytes remain. On failure
    // *offset has already moved past the length bytes, but both callers then discard the result.
    if (payload.size() - *offset < length) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(payload.data() + *offset), length);
    *offset += length;
    return text;
}

}  // namespace

// Login allows 2 + 1024 + 2 + 512 = 1540 bytes. Any byte that is not a FrameType enumerator falls
// out of the switch.
std::optional<std::size_t> MaxPayloadFor(std::uint8_t type) {
    switch (static_cast<FrameType>(type)) {
        case FrameType::kLogin:
            return 2 + kMaxDnBytes + 2 + kMaxPasswordBytes;
        case FrameType::kLookUp:
            return kMaxExtensionNameBytes;
        case FrameType::kRequest:
            return kRequestPayloadSize;
        case FrameType::kLoginReply:
        case FrameType::kRefusal:
            return 4 + kMaxMessageBytes;
        case FrameType::kLookUpReply:
            return 8;
        case FrameType::kReply:
            return netclient::kResetBlockSize;
    }
    // Reached for unknown type bytes such as 0x04 or 0x80.
    return std::nullopt;
}

HeaderFault DecodeHeader(const unsigned char (&bytes)[kHeaderSize], FrameHeader* header) {
    const auto limit = MaxPayloadFor(bytes[0]);
    // The type is checked before the version, so a header with both wrong reports kUnknownType.
    if (!limit) return HeaderFault::kUnknownType;
    if (bytes[1] != kVersion) return HeaderFault::kBadVersion;
    const std::size_t length = (std::size_t{bytes[2]} << 8) | std::size_t{bytes[3]};
    // A login header claiming 1541 bytes is kTooLong, so the reader never sizes a buffer above the
    // type's limit.
    if (length > *limit) return HeaderFault::kTooLong;
    header->type = static_cast<FrameType>(bytes[0]);
    header->length = length;
    return HeaderFault::kNone;
}

std::optional<std::vector<unsigned char>> EncodeFrame(FrameType type,
                                                      const std::vector<unsigned char>& payload) {
    const auto limit = MaxPayloadFor(static_cast<std::uint8_t>(type));
    // Every limit stays well under 0xffff, so a payload that passes fits the 16-bit length field.
    if (!limit || payload.size() > *limit) return std::nullopt;
    std::vector<unsigned char> bytes(kHeaderSize + payload.size());
    bytes[0] = static_cast<unsigned char>(type);
    bytes[1] = kVersion;
    bytes[2] = static_cast<unsigned char>(payload.size() >> 8);
    bytes[3] = static_cast<unsigned char>(payload.size() & 0xff);
    // The copy is skipped for an empty payload, whose data() may be null.
    if (!payload.empty()) std::memcpy(bytes.data() + kHeaderSize, payload.data(), payload.size());
    return bytes;
}

std::vector<unsigned char> EncodeLogin(std::string_view dn, std::string_view password) {
    // Longer fields than the limits are cut here and then refused by the
    // service as a wrong length: never a silently different credential.
    const std::size_t dnLength = std::min<std::size_t>(dn.size(), 0xffff);
    const std::size_t passwordLength = std::min<std::size_t>(password.size(), 0xffff);
    std::vector<unsigned char> out(2 + dnLength + 2 + passwordLength);
    out[0] = static_cast<unsigned char>(dnLength >> 8);
    out[1] = static_cast<unsigned char>(dnLength & 0xff);
    std::memcpy(out.data() + 2, dn.data(), dnLength);
    unsigned char* second = out.data() + 2 + dnLength;
    second[0] = static_cast<unsigned char>(passwordLength >> 8);
    second[1] = static_cast<unsigned char>(passwordLength & 0xff);
    std::memcpy(second + 2, password.data(), passwordLength);
    return out;
}

// Both counted fields must use the whole payload exactly: 00 03 'a' 'b' 'c' 00 01 'x' is accepted,
// and one more byte makes it refused.
std::optional<LoginPayload> DecodeLogin(const std::vector<unsigned char>& payload) {
    std::size_t offset = 0;
    auto dn = TakeCounted(payload, &offset);
    if (!dn) return std::nullopt;
    auto password = TakeCounted(payload, &offset);
    if (!password || offset != payload.size()) return std::nullopt;
    // An empty password is refused, as is an empty DN.
    if (dn->empty() || dn->size() > kMaxDnBytes || password->empty() ||
        password->size() > kMaxPasswordBytes)
        return std::nullopt;
    // A NUL inside either field is refused, because it could end the string early when it is later
    // used as a C string.
    if (dn->find('\0') != std::string::npos || password->find('\0') != std::string::npos)
        return std::nullopt;
    return LoginPayload{std::move(*dn), std::move(*password)};
}

std::vector<unsigned char> EncodeStatus(std::uint32_t status, std::string_view message) {
    // A longer message is cut to kMaxMessageBytes without notice.
    const std::size_t length = std::min(message.size(), kMaxMessageBytes);
    std::vector<unsigned char> out(4 + length);
    PutU32(out.data(), status);
    std::memcpy(out.data() + 4, message.data(), length);
    return out;
}

std::optional<StatusPayload> DecodeStatus(const std::vector<unsigned char>& payload) {
    // The accepted sizes run from 4 to 516 bytes, and an empty message is allowed.
    if (payload.size() < 4 || payload.size() > 4 + kMaxMessageBytes) return std::nullopt;
    return StatusPayload{
        GetU32(payload.data()),
        std::string(reinterpret_cast<const char*>(payload.data() + 4), payload.size() - 4)};
}

std::vector<unsigned char> EncodeLookUpReply(std::uint32_t status, std::uint32_t extensionId) {
    std::vector<unsigned char> out(8);
    PutU32(out.data(), status);
    PutU32(out.data() + 4, extensionId);
    return out;
}

std::optional<LookUpReplyPayload> DecodeLookUpReply(const std::vector<unsigned char>& payload) {
    if (payload.size() != 8) return std::nullopt;
    return LookUpReplyPayload{GetU32(payload.data()), GetU32(payload.data() + 4)};
}

std::vector<unsigned char> EncodeRequest(std::uint32_t extensionId,
                                         const netclient::ResetBlock& block) {
    std::vector<unsigned char> out(kRequestPayloadSize);
    PutU32(out.data(), extensionId);
    std::memcpy(out.data() + 4, block.data(), block.size());
    return out;
}

std::optional<RequestPayload> DecodeRequest(const std::vector<unsigned char>& payload) {
    // Only the exact size is accepted, so the fixed-size copy below never reads past the payload.
    if (payload.size() != kRequestPayloadSize) return std::nullopt;
    RequestPayload request;
    request.extensionId = GetU32(payload.data());
    std::memcpy(request.block.data(), payload.data() + 4, netclient::kResetBlockSize);
    return request;
}

std::optional<netclient::ResetBlock> DecodeReply(const std::vector<unsigned char>& payload) {
    // Same exact-size rule as DecodeRequest, for a block with no extension ID in front.
    if (payload.size() != netclient::kResetBlockSize) return std::nullopt;
    netclient::ResetBlock block{};
    std::memcpy(block.data(), payload.data(), block.size());
    return block;
}

}  // namespace zelvane::server::wire
