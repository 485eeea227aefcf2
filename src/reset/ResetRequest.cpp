/*
 * Turns the reset choices into the request block and reads the reply block back. ResetModeFrom
 * gives the mode number, BuildResetRequest writes the comma-separated text after the request code,
 * and ReadResetReply takes the status and the message back out.
 */
#include "reset/ResetRequest.h"

#include <algorithm>
#include <string>

namespace zelvane::reset {

ResetMode ResetModeFrom(bool intruderLockReset, bool intruderLockOnly) {
    // Neither box checked gives 1; IntruderLockReset alone gives 1|2 = 3; IntruderLockONLY
    // overrides either of these to 2.
    int mode = rmPasswordOnly;
    if (intruderLockReset) mode |= 2;
    if (intruderLockOnly) mode = rmLockoutOnly;
    return static_cast<ResetMode>(mode);
}

std::optional<netclient::ResetBlock> BuildResetRequest(std::string_view target,
                                                       std::string_view password, ResetMode mode,
                                                       std::string_view requester) {
    // "%s,%s,%d,%s", each value written out in full.
    std::string text;
    text.reserve(target.size() + password.size() + requester.size() + 8);
    text.append(target).append(",").append(password).append(",");
    text.append(std::to_string(static_cast<int>(mode))).append(",").append(requester);
    // The length is checked before any byte is copied, so text over the limit gives no block at
    // all. For example, "CN=A.O", "x1", mode 3 and "CN=B" give the 16-character
    // "CN=A.O,x1,3,CN=B".
    if (text.size() > netclient::kResetTextMaxChars) return std::nullopt;

    netclient::ResetBlock block{};  // every byte after the text stays zero
    netclient::PutLittleEndian32(block, netclient::kResetRequestCode);
    std::copy(text.begin(), text.end(), block.begin() + netclient::kResetTextOffset);
    return block;
}

ResetReply ReadResetReply(const netclient::ResetBlock& block) {
    ResetReply reply;
    reply.status = static_cast<std::int32_t>(netclient::GetLittleEndian32(block));
    reply.message = std::string(netclient::BlockText(block));
    return reply;
}

}  // namespace zelvane::reset
