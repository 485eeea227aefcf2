#pragma once

// The state the whole program shares, owned by main() (or by a test) and
// handed by reference to the windows: the network client, the message box
// and cursor, the clock, the user's folders, and the directory browser's and
// the reset's shared state. No globals: every test builds a fresh Program.

#include "browser/DirectoryState.h"
#include "browser/KindTag.h"
#include "browser/Listing.h"
#include "browser/ObjectListModel.h"
#include "browser/PendingNames.h"
#include "netclient/NetClient.h"
#include "platform/Clock.h"
#include "platform/DataProtection.h"
#include "platform/UserInterface.h"
#include "platform/UserPaths.h"
#include "reset/ResetState.h"

namespace zelvane::shell {

class Program {
public:
    Program(netclient::NetClient& client, platform::UserInterface& ui, const platform::Clock& clock,
            platform::UserPaths paths);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // What a listing or a move works on.
    browser::Browser Browse();

    netclient::NetClient& client;
    platform::UserInterface& ui;
    const platform::Clock& clock;
    const platform::UserPaths paths;
    const platform::DataProtection protection;

    browser::DirectoryState directory;    // DirContext, both context names, LastStatus
    browser::KindTags tags;               // created and freed by the main window
    browser::PendingNames pendingNames;   // empty between listings
    browser::ObjectListModel objectList;  // NDSObjectList's entries
    reset::ResetState resetState;         // CurrentServer
};

}  // namespace zelvane::shell
