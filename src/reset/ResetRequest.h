#pragma once

// Building the ResetRequest block and reading the ResetReply block.

#include <optional>
#include <string>
#include <string_view>

#include "netclient/ResetProtocol.h"

namespace zelvane::reset {

enum ResetMode : int {
    rmPasswordOnly = 1,
    rmLockoutOnly = 2,
    rmPasswordAndLockout = 3,
};

// 1; plus the lockout bit when IntruderLockReset is checked; 2 whenever
// IntruderLockONLY is checked.
ResetMode ResetModeFrom(bool intruderLockReset, bool intruderLockOnly);

// The 260-byte block: code 0x1111 little-endian, then "%s,%s,%d,%s" of the
// four values with its terminator, every byte after it zero. Nothing when
// the text would not fit in 255 characters (a cut text would name another
// user or another password).
std::optional<netclient::ResetBlock> BuildResetRequest(std::string_view target,
                                                       std::string_view password, ResetMode mode,
                                                       std::string_view requester);

struct ResetReply {
    std::int32_t status = 0;
    std::string message;  // at most its first 255 characters
};
ResetReply ReadResetReply(const netclient::ResetBlock& block);

}  // namespace zelvane::reset
