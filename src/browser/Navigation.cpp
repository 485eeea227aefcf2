#include "browser/Navigation.h"

#include <algorithm>
#include <string>

namespace zelvane::browser {

namespace {

constexpr std::string_view kTooLongText =
    "The container name is too long to open: it has more than 257 characters.";

// The container one level up: everything after the first "." that
// separates components, or the top of the tree for a name of one component.
// A "." escaped with a backslash belongs to a name ("OU=St\. Paul.O=Corp"),
// so cutting there would name a container that does not exist.
std::string ParentOf(std::string_view container) {
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < container.size(); ++i) {
        if (container[i] == '.' && backslashes % 2 == 0)
            return std::string(container.substr(i + 1));
        backslashes = container[i] == '\\' ? backslashes + 1 : 0;
    }
    return netclient::kRootName;
}

}  // namespace

void NDSObjectListDblClick(Browser& browser, std::optional<int> selectedRow,
                           const NavigationHooks& hooks) {
    if (!selectedRow || *selectedRow < 0 || *selectedRow >= browser.NDSObjectList.Count()) return;

    const KindTag* tag = browser.NDSObjectList.Tag(*selectedRow);
    const int kind = tag ? KindOf(*tag) : 0;
    const QByteArray entryText = browser.NDSObjectList.Text(*selectedRow).toUtf8();
    const std::string name(entryText.constData(), static_cast<std::size_t>(entryText.size()));
    const std::string container(ContextText(browser.state.currentContext));

    switch (kind) {
        case okUser:
            if (hooks.resetUser) hooks.resetUser(name);
            break;
        case okOrgUnit:
            MoveToContext(browser, "OU=" + name + "." + container, hooks);
            break;
        case okParent:
            MoveToContext(browser, ParentOf(container), hooks);
            break;
        case okCountry:
            MoveToContext(browser, "C=" + name, hooks);
            break;
        case okOrganization:
            if (container == netclient::kRootName)
                MoveToContext(browser, "O=" + name, hooks);
            else
                MoveToContext(browser, "O=" + name + "." + container, hooks);
            break;
        default:
            break;  // an entry without a known kind has nothing to open
    }
}

bool MoveToContext(Browser& browser, std::string_view newName, const NavigationHooks& hooks) {
    DirectoryState& state = browser.state;
    if (newName.size() > kContextBufferSize - 1) {
        browser.ui.ShowError(kTooLongText);
        return false;
    }

    ContextBuffer name{};
    std::copy(newName.begin(), newName.end(), name.begin());
    state.currentContext = name;

    // Shown only; a failure leaves whatever the client wrote.
    state.LastStatus = browser.client.NWDSRemoveAllTypes(
        state.DirContext.value_or(netclient::kNoContext), state.currentContext.data(),
        state.localContext.data(), state.localContext.size());
    if (hooks.showContext) hooks.showContext(ContextText(state.localContext));

    browser.NDSObjectList.Clear();
    FillObjectList(browser);
    return true;
}

}  // namespace zelvane::browser
