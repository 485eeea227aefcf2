#pragma once

// The one place where an error that a handler did not catch reaches the
// operator: its text and a full stop, in an error box titled with the
// program's name, after which the program goes on.

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/UserInterface.h"

namespace zelvane::platform {

// The program file's name without folder and extension ("zelvane").
std::string ApplicationTitle();

// Shows error's text followed by "." in an error box with OK alone, titled
// appTitle.
void ReportUncaughtError(UserInterface& ui, const std::exception& error, std::string_view appTitle);

// Wraps a handler so that a std::exception it raises is reported through
// ReportUncaughtError when it leaves the handler. Qt's widget library is
// built without exception support: an exception thrown through its frames
// skips their clean-up, so every handler connected to a signal goes through
// this adaptor, e.g. connect(item, &QAction::triggered, form,
// Guarded(ui, [this] { ExitClick(); })). The handler takes the signal's
// arguments or none; ui must outlive the connection.
template <typename Handler>
auto Guarded(UserInterface& ui, Handler handler) {
    return [&ui, handler = std::move(handler)](auto&&... args) mutable {
        try {
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (const std::exception& error) {
            ReportUncaughtError(ui, error, ApplicationTitle());
        }
    };
}

}  // namespace zelvane::platform
