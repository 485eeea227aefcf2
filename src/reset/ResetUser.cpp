/*
 * Sends one reset request to the reset service through the NetWare client, and wraps it in a
 * confirmation. ConfirmReset builds the typed name, makes the password and asks the operator. On
 * OK, ResetUser picks the connection, finds the reset extension, and learns and canonicalizes the
 * operator's own name as the requester. It then builds the block and sends it. Each client call's
 * status lands in the shared LastStatus, and the first failure ends the request through Fail,
 * which puts the normal cursor back.
 */
#include "reset/ResetUser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "netclient/ResetProtocol.h"
#include "reset/PasswordForm.h"
#include "reset/ResetRequest.h"

namespace zelvane::reset {

namespace {

// Room for the server's name: 100 characters and the terminator.
constexpr std::size_t kServerNameMaxChars = 100;

// Room the NetWare client fills with an extension's query data; never read.
constexpr std::size_t kQueryDataSize = 32;

using NameBuffer = std::array<char, netclient::kNameRoom>;

// A name the client wrote, read up to its terminator and never past the room.
std::string_view NameText(const NameBuffer& buffer) {
    // With no terminator in the room, the whole buffer is the name, so a full buffer is never read
    // past its end.
    const void* nul = std::memchr(buffer.data(), 0, buffer.size());
    return {buffer.data(),
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data())
                : buffer.size()};
}

// Ends the request: the normal cursor first, then the one box that says why.
void Fail(platform::UserInterface& ui, std::string_view text) {
    ui.SetCursor(platform::crDefault);
    ui.ShowError(text);
}

}  // namespace

void ResetUser(Resetter& resetter, std::string_view target) {
    netclient::NetClient& client = resetter.client;
    browser::DirectoryState& state = resetter.state;
    platform::UserInterface& ui = resetter.ui;
    const std::string& server = resetter.resetState.CurrentServer;

    // Every way out below restores the cursor: through Fail on each error, or just before the
    // reply is shown.
    ui.SetCursor(platform::crHourGlass);

    // The settings file can hold a longer name than the client takes; a cut
    // name could reach another server.
    if (server.size() > kServerNameMaxChars) {
        Fail(ui, "The server name is too long: it has more than 100 characters.");
        return;
    }
    // Zero-filled and one byte longer than the longest accepted name, so the copy always leaves a
    // terminator: "FS1" fills three bytes and leaves 98 zeros.
    std::array<char, kServerNameMaxChars + 1> serverName{};
    std::copy(server.begin(), server.end(), serverName.begin());

    netclient::ConnectionHandle connection = 0;
    if (!server.empty()) {
        // An existing connection to the named server is reused; Attach is tried only when none is
        // found, and LastStatus then holds Attach's result.
        state.LastStatus = client.FindConnection(serverName.data(), 0, &connection);
        if (state.LastStatus != netclient::kSuccess) {
            state.LastStatus = client.Attach(serverName.data(), 0, &connection);
            if (state.LastStatus != netclient::kSuccess) {
                Fail(ui, "Unable to attach to server \"" + server + "\".");
                return;
            }
        }
    } else {
        state.LastStatus = client.NWGetDefaultConnectionID(&connection);
        if (state.LastStatus != netclient::kSuccess) {
            Fail(ui, "NWGetDefaultConnectionID failed.");
            return;
        }
    }

    netclient::ExtensionId extensionId = 0;
    std::array<unsigned char, kQueryDataSize> queryData{};
    state.LastStatus = client.LookUpExtension(connection, netclient::kResetExtensionName,
                                              &extensionId, queryData.data(), queryData.size());
    if (state.LastStatus != netclient::kSuccess) {
        Fail(ui, "Zelvane services are not available on server \"" + server + "\".");
        return;
    }

    // With no directory context open, the calls use kNoContext.
    const netclient::ContextHandle context = state.DirContext.value_or(netclient::kNoContext);
    NameBuffer operatorName{};
    state.LastStatus = client.NWDSWhoAmI(context, operatorName.data(), operatorName.size());
    if (state.LastStatus != netclient::kSuccess) {
        Fail(ui, "NWDSWhoAmI failed.");
        return;
    }
    // Forces a terminator even if NWDSWhoAmI filled the whole room, so canonicalizing never reads
    // past it.
    operatorName.back() = '\0';

    NameBuffer requester{};
    state.LastStatus = client.NWDSCanonicalizeName(context, operatorName.data(), requester.data(),
                                                   requester.size());
    if (state.LastStatus != netclient::kSuccess) {
        Fail(ui, "NWDSCanonicalizeName failed.");
        return;
    }

    const ResetMode mode = ResetModeFrom(resetter.IntruderLockReset, resetter.IntruderLockONLY);
    const auto request =
        BuildResetRequest(target, resetter.PasswordForm.FNewPassword, mode, NameText(requester));
    if (!request) {
        // Never cut: a cut text would name another user or another password.
        Fail(ui,
             "The reset request is too long to send: the user's name, the password and your "
             "name together must not exceed 255 characters.");
        return;
    }

    netclient::ResetBlock reply{};
    // Starts as the reply block's full size, the room ExtensionRequest is given to fill.
    std::size_t replyLength = reply.size();
    state.LastStatus = client.ExtensionRequest(connection, extensionId, request->data(),
                                               request->size(), reply.data(), &replyLength);
    if (state.LastStatus != netclient::kSuccess) {
        Fail(ui, "NCP request failed.");
        return;
    }

    ui.SetCursor(platform::crDefault);
    const ResetReply answer = ReadResetReply(reply);
    // A nonzero status shows the service's own message as the error; zero gets the fixed success
    // text.
    if (answer.status != 0) {
        ui.ShowError(answer.message);
    } else {
        ui.ShowInformation("The user has been reset successfully.");
    }
}

void ConfirmReset(Resetter& resetter, std::string_view entryName) {
    platform::UserInterface& ui = resetter.ui;
    const std::string entry(entryName);
    // Entry "USER1" with context text "O=ORG" gives the target "CN=USER1.O=ORG".
    const std::string target =
        "CN=" + entry + "." + std::string(browser::ContextText(resetter.state.currentContext));

    TPasswordForm& passwordForm = resetter.PasswordForm;
    passwordForm.MakePassword();
    // Checked before asking, even in lockout-only mode, so no box appears when MakePassword left
    // nothing.
    if (passwordForm.FNewPassword.empty()) {
        ui.ShowError("The password field has not been initialized");
        return;
    }

    std::string text =
        "User \"" + entry + "\" will be reset with password \"" + passwordForm.FNewPassword + "\".";
    // Lockout-only replaces the whole text, so the password is not shown.
    if (resetter.IntruderLockONLY) {
        text = "Intruder lockout for user \"" + entry + "\" will be reset.";
    }

    const int answer =
        ui.ShowMessage(text, platform::BoxKind::Warning, platform::BoxButtons::OkCancel);
    // Any other answer ends without a message.
    if (answer == platform::mrOk) {
        ResetUser(resetter, target);
    } else if (answer == platform::mrCancel) {
        ui.ShowInformation("Password reset has been canceled at your request.");
    }
}

}  // namespace zelvane::reset
