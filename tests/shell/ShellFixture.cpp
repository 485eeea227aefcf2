/*
 * Sets up the shell tests: the constructor makes the embedded network from its demo directory and
 * configuration, and Start builds the Program on that network, the probe message box, the fixed
 * clock and the temporary folder, then the main window on that Program. The settings helpers read
 * and write ZELVANE.INI in the temporary folder. Entries and the call counters turn the object
 * list and the network's recorded calls into plain values for assertions. WhenModal and TabOrder
 * drive and inspect Qt widgets.
 */
#include "ShellFixture.h"

#include <QApplication>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "browser/KindTag.h"
#include "platform/IniFile.h"

namespace zelvane::shell::testing {

int ProbeUserInterface::ShowMessage(std::string_view text, platform::BoxKind kind,
                                    platform::BoxButtons buttons, std::string_view title) {
    // The probe runs before the scripted box answers and logs, so it sees the program's state as
    // the box appears.
    if (atEachBox) atEachBox();
    return scripted.ShowMessage(text, kind, buttons, title);
}

ShellFixture::ShellFixture()
    : network(std::make_unique<netclient::sim::EmbeddedNetwork>(
          netclient::sim::EmbeddedNetwork::DemoLdif(),
          netclient::sim::EmbeddedNetwork::DemoConfig())) {}

// The window goes first because it was built on *program and its destruction sequence still uses
// it.
ShellFixture::~ShellFixture() {
    form.reset();
    program.reset();
}

void ShellFixture::Start() {
    program = std::make_unique<Program>(*network, ui, clock, platform::UserPaths{folder.Path()});
    form = std::make_unique<TZelvaneForm>(*program);
}

void ShellFixture::WriteSettings(std::string_view text) const {
    // Binary mode writes the text byte for byte, with no newline translation; an existing file is
    // truncated.
    std::ofstream out(SettingsPath(), std::ios::binary);
    out << text;
}

std::string ShellFixture::SettingsText() const {
    // With no file, nothing is extracted, so the result is the empty string.
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellFixture::SettingOf(std::string_view key) const {
    // Reads through the same IniFile class the program uses, so quoting and number forms are
    // handled the same way.
    const platform::IniFile settings("ZELVANE.INI", folder.Path());
    return settings.ReadString("Initialization", key, "<missing>");
}

void ShellFixture::RefuseSettingsWrites() const {
    std::filesystem::remove(SettingsPath());
    // With a directory at that path, any open of the settings file for writing fails.
    std::filesystem::create_directory(SettingsPath());
}

std::vector<Entry> ShellFixture::Entries() const {
    std::vector<Entry> entries;
    const browser::ObjectListModel& list = program->objectList;
    for (int row = 0; row < list.Count(); ++row) {
        const browser::KindTag* tag = list.Tag(row);
        // A row without a tag gets kind 0.
        entries.emplace_back(list.Text(row).toStdString(), tag ? browser::KindOf(*tag) : 0);
    }
    return entries;
}

int ShellFixture::CountCalls(std::string_view operation) const {
    int count = 0;
    for (const auto& call : network->Calls())
        if (call.operation == operation) ++count;
    return count;
}

std::vector<std::string> ShellFixture::Operations() const {
    std::vector<std::string> operations;
    for (const auto& call : network->Calls()) operations.push_back(call.operation);
    return operations;
}

void WhenModal(std::function<void(QDialog&)> action) {
    // The zero-delay timer runs once control is back in an event loop, which is the loop inside
    // the dialog's exec, so the modal dialog is up by then.
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal dialog is shown";
            return;
        }
        action(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            // Ending the dialog with -1 returns control to the test instead of leaving it waiting.
            dialog->done(-1);
        }
    });
}

std::vector<std::string> TabOrder(QWidget& window) {
    std::vector<std::string> names;
    // The focus chain is circular, so walking it from the window's successor stops on returning to
    // the window; only enabled widgets that accept Tab are named.
    for (QWidget* widget = window.nextInFocusChain(); widget != &window;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled())
            names.push_back(widget->objectName().toStdString());
    }
    return names;
}

}  // namespace zelvane::shell::testing
