#pragma once

// Reading one ResetRequest block: the request code, the terminated text and
// its four fields "target,password,mode,requester". The password is
// everything between the first comma and the comma before the mode, so a
// password may hold commas; target and requester hold none.

#include <cstdint>
#include <string>

#include "netclient/ResetProtocol.h"
#include "server/core/Secret.h"

namespace zelvane::server {

enum class RequestFault {
    kNone,
    kWrongCode,     // not 0x1111
    kNoTerminator,  // no NUL in the 256 bytes of text
    kTooFewFields,  // fewer than four comma-separated fields
    kBadMode,       // the mode is not 1, 2 or 3
};

struct ResetFields {
    std::string target;
    Secret password;
    int mode = 0;  // 1, 2 or 3 when the fault is kNone
    std::string modeText;
    std::string requester;
};

struct ParsedRequest {
    RequestFault fault = RequestFault::kNone;
    // Filled as far as the text could be read: target and requester are
    // there for kBadMode, empty for the earlier faults.
    ResetFields fields;
};

ParsedRequest ParseResetRequest(const netclient::ResetBlock& block);

// Mode bits.
constexpr int kModeSetPassword = 1;
constexpr int kModeClearLockout = 2;

}  // namespace zelvane::server
