/*
 * Checks the wire framing. Each frame starts with a kHeaderSize-byte header of type, version and
 * payload length, and DecodeHeader judges it before any payload is read, refusing unknown types,
 * bad versions and lengths over that type's limit. The payload codecs for login, reset request,
 * reply, status and look-up are then tested for exact sizes, round trips and refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/wire/Frame.h"

namespace zelvane::server::wire {
namespace {

// One header as raw bytes, the fault DecodeHeader should report and, when there is none, the
// length it should store.
struct HeaderCase {
    const char* name;
    unsigned char bytes[kHeaderSize];
    HeaderFault fault;
    std::size_t length;
};

TEST(FrameHeader, IsJudgedBeforeAnyPayloadIsRead) {
    // The first byte is the type (1 login, 2 look-up, 3 request by these names), the second the
    // version, and the last two the length, high byte first: 0x01,0x08 gives 264 and 0x06,0x04
    // gives 1540. The ceilings found here are 264 for a request, 64 for a look-up and 1540 for a
    // login. Shorter lengths pass the header and are left to the payload decoders.
    const HeaderCase cases[] = {
        {"request of exact size", {0x03, 1, 0x01, 0x08}, HeaderFault::kNone, 264},
        {"request one byte short is still read", {0x03, 1, 0x01, 0x07}, HeaderFault::kNone, 263},
        {"request one byte long", {0x03, 1, 0x01, 0x09}, HeaderFault::kTooLong, 0},
        {"empty look-up", {0x02, 1, 0x00, 0x00}, HeaderFault::kNone, 0},
        {"look-up too long", {0x02, 1, 0x00, 65}, HeaderFault::kTooLong, 0},
        {"login at its limit", {0x01, 1, 0x06, 0x04}, HeaderFault::kNone, 1540},
        {"login length 65535", {0x01, 1, 0xff, 0xff}, HeaderFault::kTooLong, 0},
        {"unknown type", {0x42, 1, 0x00, 0x01}, HeaderFault::kUnknownType, 0},
        {"type zero", {0x00, 1, 0x00, 0x00}, HeaderFault::kUnknownType, 0},
        {"version 2", {0x03, 2, 0x01, 0x08}, HeaderFault::kBadVersion, 0},
        {"version 0", {0x01, 0, 0x00, 0x04}, HeaderFault::kBadVersion, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHeader header;
        // A value no case expects, so a passing kNone case also shows DecodeHeader wrote the
        // length.
        header.length = 12345;
        EXPECT_EQ(DecodeHeader(c.bytes, &header), c.fault);
        if (c.fault == HeaderFault::kNone) {
            EXPECT_EQ(header.length, c.length);
            EXPECT_EQ(static_cast<unsigned>(header.type), c.bytes[0]);
        }
    }
}

TEST(FrameEncoding, WritesHeaderThenPayloadAndRefusesOversizedPayloads) {
    // The expected bytes are the look-up type, version 1, length 2, then the payload. EncodeFrame
    // returns no value when the payload exceeds its type's limit, as 65 bytes do for a look-up and
    // 261 for a reply.
    const auto bytes = EncodeFrame(FrameType::kLookUp, {'P', 'k'});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<unsigned char>{0x02, 0x01, 0x00, 0x02, 'P', 'k'}));
    EXPECT_FALSE(EncodeFrame(FrameType::kLookUp, std::vector<unsigned char>(65, 'x')));
    EXPECT_FALSE(EncodeFrame(FrameType::kReply, std::vector<unsigned char>(261, 0)));
}

std::vector<unsigned char> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(LoginPayload, RoundTripsAndRefusesEveryMalformedShape) {
    // Each string goes out as a two-byte big-endian length, 15 and 5 here, then its bytes, so the
    // comma in the password needs no escaping.
    const auto good = EncodeLogin("cn=Admin,o=Corp", "pa,ss");
    EXPECT_EQ(good, Bytes(std::string("\x00\x0f", 2) + "cn=Admin,o=Corp" +
                          std::string("\x00\x05", 2) + "pa,ss"));
    const auto decoded = DecodeLogin(good);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->dn, "cn=Admin,o=Corp");
    EXPECT_EQ(decoded->password, "pa,ss");

    struct Case {
        const char* name;
        std::vector<unsigned char> payload;
    };
    std::vector<unsigned char> trailing = good;
    trailing.push_back('x');
    std::vector<unsigned char> cut = good;
    cut.pop_back();
    // Beyond framing faults, DecodeLogin refuses an empty DN or password, an embedded NUL, and
    // anything over kMaxDnBytes or kMaxPasswordBytes.
    const Case refused[] = {
        {"empty payload", {}},
        {"one byte", {0x00}},
        {"trailing byte", trailing},
        {"password cut short", cut},
        {"empty password (an anonymous bind)", EncodeLogin("cn=Admin,o=Corp", "")},
        {"empty DN", EncodeLogin("", "secret")},
        {"NUL inside the password", EncodeLogin("cn=A", std::string("se\0cret", 7))},
        {"NUL inside the DN", EncodeLogin(std::string("cn=A\0", 5), "secret")},
        {"DN over its limit", EncodeLogin(std::string(kMaxDnBytes + 1, 'a'), "secret")},
        {"password over its limit", EncodeLogin("cn=A", std::string(kMaxPasswordBytes + 1, 'p'))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeLogin(c.payload).has_value());
    }
    // Values exactly at both limits are still accepted.
    EXPECT_TRUE(DecodeLogin(
        EncodeLogin(std::string(kMaxDnBytes, 'a'), std::string(kMaxPasswordBytes, 'p'))));
}

TEST(RequestPayload, TakesExactlyTheIdAndOneBlock) {
    netclient::ResetBlock block{};
    block[0] = 0x11;
    block[259] = 0x7f;
    // The extension id is written high byte first ahead of the block, and DecodeRequest wants
    // exactly kRequestPayloadSize bytes.
    const auto payload = EncodeRequest(0x01020304, block);
    ASSERT_EQ(payload.size(), kRequestPayloadSize);
    EXPECT_EQ(payload[0], 0x01);
    EXPECT_EQ(payload[3], 0x04);
    const auto decoded = DecodeRequest(payload);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->extensionId, 0x01020304u);
    EXPECT_EQ(decoded->block, block);

    auto shortPayload = payload;
    shortPayload.pop_back();
    EXPECT_FALSE(DecodeRequest(shortPayload));
    // A reply payload of 259 bytes is refused and one of 260 accepted.
    EXPECT_FALSE(DecodeReply(std::vector<unsigned char>(259, 0)));
    EXPECT_TRUE(DecodeReply(std::vector<unsigned char>(260, 0)));
}

TEST(StatusPayload, CarriesStatusAndMessage) {
    const auto payload = EncodeStatus(3, "Too many requests.");
    const auto decoded = DecodeStatus(payload);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->status, 3u);
    EXPECT_EQ(decoded->message, "Too many requests.");
    // A three-byte payload is shorter than the four bytes EncodeStatus puts ahead of the message.
    EXPECT_FALSE(DecodeStatus({0, 0, 0}));
    // A message longer than its room is cut, never sent as a frame too long.
    EXPECT_EQ(EncodeStatus(1, std::string(kMaxMessageBytes + 10, 'm')).size(),
              4 + kMaxMessageBytes);
    // EncodeLookUpReply takes a status and an extension id, and the id must survive the round
    // trip.
    const auto lookUp = DecodeLookUpReply(EncodeLookUpReply(0, 0x1234));
    ASSERT_TRUE(lookUp.has_value());
    EXPECT_EQ(lookUp->extensionId, 0x1234u);
}

}  // namespace
}  // namespace zelvane::server::wire
