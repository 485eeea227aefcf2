#pragma once

// The test double of the message box and cursor: answers boxes from a script
// and records every box and cursor change in one ordered log.

#include <deque>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

namespace zelvane::testing {

struct UiEvent {
    enum Type { Box, Cursor } type = Box;
    platform::BoxKind kind = platform::BoxKind::Error;
    platform::BoxButtons buttons = platform::BoxButtons::Ok;
    std::string text;
    std::string title;      // as shown: the kind's title unless one was given
    int cursor = 0;         // Cursor: the new cursor; Box: the cursor while shown
    int answer = 0;         // Box: what the box returned
};

class ScriptedUserInterface final : public platform::UserInterface {
public:
    // Answers for the next boxes, in order. A box with OK alone and no
    // scripted answer returns mrOk; an OK/Cancel box with no scripted answer
    // is a test failure.
    void Answer(int result) { answers_.push_back(result); }

    int ShowMessage(std::string_view text, platform::BoxKind kind, platform::BoxButtons buttons,
                    std::string_view title = {}) override;
    void SetCursor(int cursor) override;

    const std::vector<UiEvent>& Log() const { return log_; }
    std::vector<UiEvent> Boxes() const;
    std::vector<std::string> BoxTexts() const;
    int Cursor() const { return cursor_; }
    void ClearLog() { log_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<UiEvent> log_;
    int cursor_ = platform::crDefault;
};

}  // namespace zelvane::testing
