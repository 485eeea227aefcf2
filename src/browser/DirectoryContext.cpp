/*
 * Opens and closes the browser's single directory context. OpenDirectoryContext runs a fixed
 * sequence of client calls and stores each completion code in LastStatus. Any failure goes through
 * GiveUp, which shows one error box and frees the context if DirContext already holds it. The
 * sequence clears the canonicalise flag, reads the default name context into currentContext,
 * switches the context's name to the root, resolves the default name into localContext, copies
 * that result into currentContext and derives the typeless form from it. CloseDirectoryContext
 * releases the handle and empties DirContext, so a second call does nothing.
 */
#include "browser/DirectoryContext.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace zelvane::browser {

namespace {

using netclient::ContextHandle;

// Builds a message that carries the client's code, for example ("NWDSSetContext", 7) gives
// "NWDSSetContext failed [7].".
std::string WithCode(std::string_view operation, std::int32_t code) {
    return std::string(operation) + " failed [" + std::to_string(code) + "].";
}

// Reports a failed set-up step and, once the box is gone, gives back the
// context the sequence had created.
bool GiveUp(netclient::NetClient& client, DirectoryState& state, platform::UserInterface& ui,
            std::string_view text) {
    ui.ShowError(text);
    // DirContext is set only once the handle exists, so failures of the first two steps have
    // nothing to free.
    if (state.DirContext) {
        client.FreeContext(*state.DirContext);
        state.DirContext.reset();
    }
    return false;
}

}  // namespace

bool OpenDirectoryContext(netclient::NetClient& client, DirectoryState& state,
                          platform::UserInterface& ui) {
    state.LastStatus = client.NWCallsInit(nullptr, nullptr);
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, "NWCallsInit failed.");

    ContextHandle context = netclient::kNoContext;
    state.LastStatus = client.NWDSCreateContextHandle(&context);
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, "NWDSCreateContextHandle failed.");
    // Stored at once so that every later GiveUp releases this handle.
    state.DirContext = context;

    // Names are passed whole and typed; the client must not rewrite them.
    std::uint32_t flags = 0;
    state.LastStatus =
        client.NWDSGetContext(context, netclient::kContextFlags, &flags, sizeof flags);
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, "NWDSGetContext failed.");
    // Only the canonicalise bit is cleared; every other flag read back from the client is kept.
    flags &= ~netclient::kFlagCanonicalizeNames;
    state.LastStatus = client.NWDSSetContext(context, netclient::kContextFlags, &flags);
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, "NWDSSetContext failed.");

    state.LastStatus = client.NWDSGetContext(
        context, netclient::kContextName, state.currentContext.data(), state.currentContext.size());
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, "NWDSGetContext failed.");
    // Forces a terminator in case the client filled all 258 bytes.
    state.currentContext.back() = '\0';

    // The default name was captured just above, before this call replaces the context's name.
    state.LastStatus =
        client.NWDSSetContext(context, netclient::kContextName, netclient::kRootName);
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, WithCode("NWDSSetContext", state.LastStatus));

    // Looks up the default name held in currentContext; the client writes that object's name into
    // localContext.
    state.LastStatus =
        client.NWDSReadObjectInfo(context, state.currentContext.data(), state.localContext.data(),
                                  state.localContext.size(), nullptr);
    if (state.LastStatus != netclient::kSuccess)
        return GiveUp(client, state, ui, WithCode("NWDSReadObjectInfo", state.LastStatus));

    // The complete typed name the client resolved becomes the current
    // container, whatever form the default context was kept in.
    const std::string_view resolved = ContextText(state.localContext);
    ContextBuffer copy{};
    // Copies at most 257 characters into a zeroed buffer, so the NUL is always there; for example,
    // a 300-character name keeps its first 257.
    resolved.copy(copy.data(), std::min(resolved.size(), kContextBufferSize - 1));
    state.currentContext = copy;

    // Only shown; a failure leaves whatever the client wrote.
    state.LastStatus = client.NWDSRemoveAllTypes(
        context, state.currentContext.data(), state.localContext.data(), state.localContext.size());
    // Returns true even if NWDSRemoveAllTypes failed; LastStatus then holds that call's code.
    return true;
}

void CloseDirectoryContext(netclient::NetClient& client, DirectoryState& state) {
    // With no context held the client is not called, so closing twice is harmless.
    if (!state.DirContext) return;
    client.FreeContext(*state.DirContext);
    state.DirContext.reset();
}

}  // namespace zelvane::browser
