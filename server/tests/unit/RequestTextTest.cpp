/*
 * Builds reset blocks by hand and checks how ParseResetRequest splits their text into target,
 * password, mode and requester. It also checks which RequestFault it names for each kind of bad
 * block, and which fields it still fills when only the mode is bad.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/core/RequestText.h"

namespace zelvane::server {
namespace {

// The code is written by PutLittleEndian32 and the text is cut to kResetTextRoom. The
// zero-initialised block supplies a NUL after any shorter text.
netclient::ResetBlock Block(std::string_view text,
                            std::uint32_t code = netclient::kResetRequestCode) {
    netclient::ResetBlock block{};
    netclient::PutLittleEndian32(block, code);
    std::memcpy(block.data() + netclient::kResetTextOffset, text.data(),
                std::min(text.size(), netclient::kResetTextRoom));
    return block;
}

TEST(RequestText, SplitsTheFourFieldsWithCommasInsideThePassword) {
    struct Case {
        const char* text;
        const char* target;
        const char* password;
        int mode;
        const char* requester;
    };
    // The rows show that the password is everything between the first comma and the comma before
    // the mode. A password with commas in it, like "a,b,,c", or an empty one survives intact, and
    // the target and requester may be empty.
    const Case cases[] = {
        {"CN=Bob.O=Corp,secret,3,CN=Admin.O=Corp", "CN=Bob.O=Corp", "secret", 3, "CN=Admin.O=Corp"},
        {"CN=Bob.O=Corp,a,b,,c,1,CN=Admin.O=Corp", "CN=Bob.O=Corp", "a,b,,c", 1, "CN=Admin.O=Corp"},
        {"CN=Bob.O=Corp,,2,CN=Admin.O=Corp", "CN=Bob.O=Corp", "", 2, "CN=Admin.O=Corp"},
        {",pw,1,", "", "pw", 1, ""},
        {"t,,3,r", "t", "", 3, "r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedRequest parsed = ParseResetRequest(Block(c.text));
        ASSERT_EQ(parsed.fault, RequestFault::kNone);
        EXPECT_EQ(parsed.fields.target, c.target);
        EXPECT_EQ(parsed.fields.password.Reveal(), c.password);
        EXPECT_EQ(parsed.fields.mode, c.mode);
        EXPECT_EQ(parsed.fields.requester, c.requester);
    }
}

TEST(RequestText, NamesEachFault) {
    struct Case {
        const char* name;
        netclient::ResetBlock block;
        RequestFault fault;
    };
    // 256 'x' bytes, cut to the text room, leave no NUL for the parser to find.
    netclient::ResetBlock unterminated = Block(std::string(256, 'x'));
    // "CN=Bob.O=Corp,p,1," is 18 characters, and 237 'r' bring the text to 255, so only the
    // terminator is left for the last byte.
    netclient::ResetBlock fullLength = Block("CN=Bob.O=Corp,p,1," + std::string(255 - 18, 'r'));
    // A code with its bytes in the other order is still kWrongCode. "03" and "+1" show that the
    // mode must be a single digit from 1 to 3, written exactly.
    const Case cases[] = {
        {"code 0x1112", Block("CN=Bob.O=Corp,p,1,CN=A.O=Corp", 0x1112), RequestFault::kWrongCode},
        {"code in big-endian order", Block("t,p,1,r", 0x11110000), RequestFault::kWrongCode},
        {"no terminator in 256 bytes", unterminated, RequestFault::kNoTerminator},
        {"255 characters and the terminator", fullLength, RequestFault::kNone},
        {"no comma", Block("CN=Bob.O=Corp"), RequestFault::kTooFewFields},
        {"two fields", Block("CN=Bob.O=Corp,3"), RequestFault::kTooFewFields},
        {"three fields", Block("CN=Bob.O=Corp,p,3"), RequestFault::kTooFewFields},
        {"empty text", Block(""), RequestFault::kTooFewFields},
        {"mode 4", Block("t,p,4,r"), RequestFault::kBadMode},
        {"mode 0", Block("t,p,0,r"), RequestFault::kBadMode},
        {"mode 03", Block("t,p,03,r"), RequestFault::kBadMode},
        {"mode empty", Block("t,p,,r"), RequestFault::kBadMode},
        {"mode with a sign", Block("t,p,+1,r"), RequestFault::kBadMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseResetRequest(c.block).fault, c.fault);
    }
}

TEST(RequestText, KeepsTargetAndRequesterOfABadModeForTheAuditButNoMode) {
    // Mode 9 is refused, but target, requester and the raw modeText are still filled for the audit
    // line, while mode stays 0.
    const ParsedRequest parsed = ParseResetRequest(Block("CN=Bob.O=Corp,pw,9,CN=A.O=Corp"));
    ASSERT_EQ(parsed.fault, RequestFault::kBadMode);
    EXPECT_EQ(parsed.fields.target, "CN=Bob.O=Corp");
    EXPECT_EQ(parsed.fields.requester, "CN=A.O=Corp");
    EXPECT_EQ(parsed.fields.modeText, "9");
    EXPECT_EQ(parsed.fields.mode, 0);
}

}  // namespace
}  // namespace zelvane::server
