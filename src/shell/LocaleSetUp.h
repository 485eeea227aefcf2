#pragma once

#include "netclient/NetClient.h"

namespace zelvane::shell {

// The client's locale set-up, once at start-up before any window: select
// locale 0 with an empty code page, read the locale record, and finish with
// its 32-bit values at byte offsets 60 and 56, in that order. The results
// are not examined: a client without locale support still runs.
void SetUpLocale(netclient::NetClient& client);

}  // namespace zelvane::shell
