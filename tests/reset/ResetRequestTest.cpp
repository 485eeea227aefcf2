// The blocks exchanged with the reset service: what goes into a request and
// what is read back from a reply.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "reset/ResetRequest.h"

namespace zelvane::reset {
namespace {

using netclient::ResetBlock;

// Checks the two halves of the exchange with the reset service: how the two Options marks pick a
// mode, how BuildResetRequest lays out a 260-byte block, and how ReadResetReply takes a status and
// a message back out. The request block begins with the fixed four bytes checked below. The
// comma-joined text and its terminator follow, and zeros fill the rest. Text over 255 characters
// gives no block. A reply is read as a little-endian 32-bit signed status followed by a message of
// at most 255 characters.
std::string TextOf(const ResetBlock& block) {
    return std::string(netclient::BlockText(block));
}

TEST(ResetModeFromTest, TwoMarksGiveTheModeNumber) {
    struct Case {
        bool lockReset;
        bool lockOnly;
        ResetMode mode;
    };
    const Case cases[] = {
        {false, false, rmPasswordOnly},
        {true, false, rmPasswordAndLockout},
        {false, true, rmLockoutOnly},
        {true, true, rmLockoutOnly},  // "ONLY" wins over the other mark
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResetModeFrom(c.lockReset, c.lockOnly), c.mode)
            << "reset=" << c.lockReset << " only=" << c.lockOnly;
    }
}

TEST(BuildResetRequestTest, CodeThenTextThenZeros) {
    const auto block =
        BuildResetRequest("CN=Bob.O=Corp", "secret", rmPasswordAndLockout, "CN=Admin.O=Corp");
    ASSERT_TRUE(block.has_value());
    // 260 is the four leading bytes plus a 256-byte text field: 255 characters and a terminator.
    ASSERT_EQ(block->size(), 260u);
    EXPECT_EQ((*block)[0], 0x11);
    EXPECT_EQ((*block)[1], 0x11);
    EXPECT_EQ((*block)[2], 0x00);
    EXPECT_EQ((*block)[3], 0x00);
    // The mode goes in as its number: rmPasswordAndLockout is written as 3.
    const std::string expected = "CN=Bob.O=Corp,secret,3,CN=Admin.O=Corp";
    EXPECT_EQ(TextOf(*block), expected);
    for (std::size_t i = 4 + expected.size(); i < block->size(); ++i) {
        ASSERT_EQ((*block)[i], 0) << "byte " << i;
    }
}

TEST(BuildResetRequestTest, CommasInThePasswordGoInUnchanged) {
    const auto block = BuildResetRequest("CN=Bob.O=Corp", "a,b,,c", rmPasswordOnly, "CN=Me");
    ASSERT_TRUE(block.has_value());
    // Nothing is escaped, so the text holds more commas than fields.
    EXPECT_EQ(TextOf(*block), "CN=Bob.O=Corp,a,b,,c,1,CN=Me");
}

// The text field holds 255 characters and the terminator. Sizes around that
// edge, and a text that fills it exactly, keep every later byte zero.
TEST(BuildResetRequestTest, TextUpTo255CharactersFitsAndLongerIsRefused) {
    // This is 11 characters, so targets of 243, 244 and 245 give texts of 254, 255 and 256. Only
    // the last of these, and 300 (311), are refused.
    const std::string fixed = ",pw,2,CN=Me";  // everything but the target
    for (std::size_t length : {0u, 1u, 100u, 243u, 244u, 245u, 300u}) {
        const std::string target(length, 'x');
        const std::size_t textLength = length + fixed.size();
        const auto block = BuildResetRequest(target, "pw", rmLockoutOnly, "CN=Me");
        if (textLength > 255) {
            EXPECT_FALSE(block.has_value()) << "text of " << textLength << " characters";
            continue;
        }
        ASSERT_TRUE(block.has_value()) << "text of " << textLength << " characters";
        EXPECT_EQ(block->size(), 260u);
        EXPECT_EQ(TextOf(*block), target + fixed);
        for (std::size_t i = 4 + textLength; i < block->size(); ++i) {
            ASSERT_EQ((*block)[i], 0) << "byte " << i << " after a text of " << textLength;
        }
    }
}

TEST(ReadResetReplyTest, StatusAndMessage) {
    ResetBlock block{};
    // Read as a signed 32-bit value, 0xFFFFFFFE gives the status -2.
    netclient::PutLittleEndian32(block, 0xFFFFFFFEu);
    const std::string message = "Access denied.";
    std::copy(message.begin(), message.end(), block.begin() + 4);
    const ResetReply reply = ReadResetReply(block);
    EXPECT_EQ(reply.status, -2);
    EXPECT_EQ(reply.message, message);
}

TEST(ReadResetReplyTest, MessageWithoutTerminatorIsCutTo255Characters) {
    ResetBlock block{};
    netclient::PutLittleEndian32(block, 7);
    // Bytes 4 to 259 are 256 'm's with no terminator, so the reader stops after 255 of them.
    for (std::size_t i = 4; i < block.size(); ++i) block[i] = static_cast<unsigned char>('m');
    const ResetReply reply = ReadResetReply(block);
    EXPECT_EQ(reply.status, 7);
    EXPECT_EQ(reply.message, std::string(255, 'm'));
}

TEST(ReadResetReplyTest, EmptyMessage) {
    ResetBlock block{};
    netclient::PutLittleEndian32(block, 1);
    // A zero-filled block has its terminator at byte 4, so the message is empty.
    EXPECT_EQ(ReadResetReply(block).message, "");
}

}  // namespace
}  // namespace zelvane::reset
