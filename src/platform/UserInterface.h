#pragma once

// The program's one way to tell the operator something and to show that it
// is busy: a modal message box and the program-wide cursor. The Qt
// implementation shows real boxes; tests use a scripted double that records
// boxes and cursor changes in one ordered log.

#include <string>
#include <string_view>

namespace zelvane::platform {

enum class BoxKind {
    Error,        // title "Error", stop sign
    Information,  // title "Information", information sign
    Warning,      // title "Warning", exclamation mark
};

enum class BoxButtons {
    Ok,        // OK alone
    OkCancel,  // OK and Cancel, in that order; OK is the default
};

// What a box returns.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;  // Cancel, or the box closed from its title bar

// Program-wide cursors.
constexpr int crDefault = 0;
constexpr int crHourGlass = -11;

// The title a box of this kind carries.
std::string_view BoxTitle(BoxKind kind);

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows text in a modal box and returns the button pressed (mrOk or
    // mrCancel). An empty title means the kind's own title.
    virtual int ShowMessage(std::string_view text, BoxKind kind, BoxButtons buttons,
                            std::string_view title = {}) = 0;

    // Sets the program-wide cursor (crDefault or crHourGlass).
    virtual void SetCursor(int cursor) = 0;

    // Shorthands for the three uses of the box.
    void ShowError(std::string_view text) { ShowMessage(text, BoxKind::Error, BoxButtons::Ok); }
    void ShowInformation(std::string_view text) {
        ShowMessage(text, BoxKind::Information, BoxButtons::Ok);
    }
};

}  // namespace zelvane::platform
