#pragma once

// Listing the current container into NDSObjectList's entries.

#include "browser/DirectoryState.h"
#include "browser/KindTag.h"
#include "browser/ObjectListModel.h"
#include "browser/PendingNames.h"
#include "netclient/NetClient.h"
#include "platform/UserInterface.h"

namespace zelvane::browser {

// Everything a listing or a move touches; plain references to state that
// the program owns.
struct Browser {
    netclient::NetClient& client;
    DirectoryState& state;
    KindTags& tags;
    PendingNames& pendingNames;
    ObjectListModel& NDSObjectList;
    platform::UserInterface& ui;
};

// Appends ".." (unless at "[Root]") and the container's countries,
// organizations, organizational units and users, each class sorted, to
// NDSObjectList. Does not clear the list first.
void FillObjectList(Browser& browser);

// Stages every object of a filled result buffer in PendingNames with tag.
// False when a call failed (its box has been shown).
bool ReadNamesFromBuffer(Browser& browser, netclient::BufferHandle buffer, const KindTag& tag);

}  // namespace zelvane::browser
