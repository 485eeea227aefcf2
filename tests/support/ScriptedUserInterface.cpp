/*
 * Each ShowMessage or SetCursor call appends one event to a single ordered log. ShowMessage
 * answers from the front of the scripted queue, and Boxes and BoxTexts filter that log.
 */
#include "support/ScriptedUserInterface.h"

#include <gtest/gtest.h>

namespace zelvane::testing {

int ScriptedUserInterface::ShowMessage(std::string_view text, platform::BoxKind kind,
                                       platform::BoxButtons buttons, std::string_view title) {
    UiEvent event;
    event.type = UiEvent::Box;
    event.kind = kind;
    event.buttons = buttons;
    event.text = std::string(text);
    // An empty title is replaced by the title for the box's kind.
    event.title = std::string(title.empty() ? platform::BoxTitle(kind) : title);
    event.cursor = cursor_;
    // A scripted answer is used first whatever the buttons, so a script can also answer an OK-only
    // box.
    if (!answers_.empty()) {
        event.answer = answers_.front();
        answers_.pop_front();
    } else if (buttons == platform::BoxButtons::Ok) {
        event.answer = platform::mrOk;
    } else {
        // The failure is recorded and mrCancel is returned so the run can continue.
        ADD_FAILURE() << "unscripted OK/Cancel box: " << text;
        event.answer = platform::mrCancel;
    }
    log_.push_back(event);
    return event.answer;
}

void ScriptedUserInterface::SetCursor(int cursor) {
    cursor_ = cursor;
    UiEvent event;
    event.type = UiEvent::Cursor;
    event.cursor = cursor;
    log_.push_back(event);
}

std::vector<UiEvent> ScriptedUserInterface::Boxes() const {
    std::vector<UiEvent> boxes;
    for (const auto& e : log_)
        if (e.type == UiEvent::Box) boxes.push_back(e);
    return boxes;
}

std::vector<std::string> ScriptedUserInterface::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& e : log_)
        if (e.type == UiEvent::Box) texts.push_back(e.text);
    return texts;
}

}  // namespace zelvane::testing
