#pragma once

// A fresh program on the embedded network's demo directory: the scripted
// message box, a clock held still, an empty settings folder, and the main
// window built on them (its creation sequence runs in Start()).

#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "netclient/sim/EmbeddedNetwork.h"
#include "shell/Program.h"
#include "shell/TZelvaneForm.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestSupport.h"

namespace zelvane::shell::testing {

// One list entry as the operator sees it: its text and its kind.
using Entry = std::pair<std::string, int>;

// The scripted message box, which also runs a probe at every box so that a
// test can look at the program's state at that moment.
class ProbeUserInterface final : public platform::UserInterface {
public:
    int ShowMessage(std::string_view text, platform::BoxKind kind, platform::BoxButtons buttons,
                    std::string_view title = {}) override;
    void SetCursor(int cursor) override { scripted.SetCursor(cursor); }

    zelvane::testing::ScriptedUserInterface scripted;
    std::function<void()> atEachBox;
};

// The typed names of the demo directory's users that the tests use.
inline constexpr char kLockedUser[] = "CN=LockedLucy.OU=Sales.O=Corp";

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture();
    ~ShellFixture() override;

    // Builds the program state and the main window (FormCreate runs).
    void Start();
    // Destroys the main window (FormDestroy runs) and keeps the program.
    void DestroyForm() { form.reset(); }

    std::filesystem::path SettingsPath() const { return folder.Path() / "ZELVANE.INI"; }
    void WriteSettings(std::string_view text) const;
    std::string SettingsText() const;  // empty when there is no file
    // A key as the program would read it, or "<missing>".
    std::string SettingOf(std::string_view key) const;
    // Makes every write of the settings file fail: a folder where the file
    // should be.
    void RefuseSettingsWrites() const;

    std::vector<Entry> Entries() const;
    int CountCalls(std::string_view operation) const;
    std::vector<std::string> Operations() const;
    std::vector<std::string> BoxTexts() const { return ui.scripted.BoxTexts(); }

    zelvane::testing::TempFolder folder;
    std::unique_ptr<netclient::sim::EmbeddedNetwork> network;
    ProbeUserInterface ui;
    zelvane::testing::FixedClock clock{12 * 3600 * 1000};
    std::unique_ptr<Program> program;
    std::unique_ptr<TZelvaneForm> form;
};

// Runs action on the dialog that is shown modally next, once it is up, and
// fails the test (ending the showing with -1) if the dialog is still open
// after action.
void WhenModal(std::function<void(QDialog&)> action);

// The names of the widgets that Tab visits in window, in order.
std::vector<std::string> TabOrder(QWidget& window);

}  // namespace zelvane::shell::testing
