#pragma once

#include "browser/DirectoryState.h"
#include "netclient/NetClient.h"
#include "platform/UserInterface.h"

namespace zelvane::browser {

// Initialises the client, opens DirContext, clears the canonicalise flag,
// sets the name context to "[Root]" and finds the operator's default
// container in both forms. On a failure: one error box, the context
// released if it was created, and false.
bool OpenDirectoryContext(netclient::NetClient& client, DirectoryState& state,
                          platform::UserInterface& ui);

// Releases DirContext if one is held.
void CloseDirectoryContext(netclient::NetClient& client, DirectoryState& state);

}  // namespace zelvane::browser
