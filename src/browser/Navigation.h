#pragma once

// Double-click dispatch on NDSObjectList and moves between containers.

#include <functional>
#include <optional>
#include <string_view>

#include "browser/Listing.h"

namespace zelvane::browser {

struct NavigationHooks {
    // Shows a text in the main window's FormContext.
    std::function<void(std::string_view)> showContext;
    // The user case: the reset confirmation, given the entry's text.
    std::function<void(std::string_view entryName)> resetUser;
};

// Acts on the selected entry (none selected: nothing happens).
void NDSObjectListDblClick(Browser& browser, std::optional<int> selectedRow,
                           const NavigationHooks& hooks);

// Moves to the container newName (typed form): rewrites both context
// buffers, shows localContext, clears the list and lists the container.
// A name that does not fit currentContext is refused with an error box and
// changes nothing; the result is then false.
bool MoveToContext(Browser& browser, std::string_view newName, const NavigationHooks& hooks);

}  // namespace zelvane::browser
