#pragma once

// Asking the reset service to reset one user, and the confirmation before it.

#include <string_view>

#include "browser/DirectoryState.h"
#include "netclient/NetClient.h"
#include "platform/UserInterface.h"
#include "reset/ResetState.h"

namespace zelvane::reset {

class TPasswordForm;

struct Resetter {
    netclient::NetClient& client;
    browser::DirectoryState& state;  // DirContext, currentContext, LastStatus
    const ResetState& resetState;    // CurrentServer
    TPasswordForm& PasswordForm;
    platform::UserInterface& ui;
    bool IntruderLockReset = false;  // the Options menu's check marks
    bool IntruderLockONLY = false;
};

// Sends one ResetRequest for target (typed distinguished name) and shows
// the outcome.
void ResetUser(Resetter& resetter, std::string_view target);

// The user case of a double-click: MakePassword, the confirmation box, and
// ResetUser on OK. entryName is the entry's text as listed.
void ConfirmReset(Resetter& resetter, std::string_view entryName);

}  // namespace zelvane::reset
