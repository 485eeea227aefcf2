#include "shell/TZelvaneForm.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "browser/DirectoryContext.h"
#include "browser/Listing.h"
#include "browser/Navigation.h"
#include "browser/ObjectListView.h"
#include "platform/DataProtection.h"
#include "platform/UncaughtError.h"
#include "reset/PasswordForm.h"
#include "reset/ResetUser.h"
#include "shell/Program.h"
#include "shell/ShellFonts.h"
#include "shell/TServerForm.h"

namespace zelvane::shell {

namespace {

constexpr std::string_view kSettingsFileName = "ZELVANE.INI";
constexpr std::string_view kSection = "Initialization";

QString FromBytes(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

QAction* MakeAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

}  // namespace

QString TZelvaneForm::Caption() {
    return QStringLiteral("Zelvane") + QString(35, u' ');
}

TZelvaneForm::TZelvaneForm(Program& program, QWidget* parent)
    : QMainWindow(parent), program_(program) {
    setObjectName(QStringLiteral("ZelvaneForm"));
    setWindowTitle(Caption());
    setWindowIcon(QIcon(QStringLiteral(":/shell/zelvane.png")));
    setFont(SansSerifFont());
    BuildMenu();
    BuildControls();

    move(kDesignLeft, kDesignTop);
    resize(kDesignWidth, kDesignHeight);
    // Give the client area its real size now, so that the layout rule has
    // run before the window is first shown.
    layout()->activate();
    FormResize();

    FormCreate();
}

TZelvaneForm::~TZelvaneForm() {
    FormDestroy();
}

void TZelvaneForm::BuildMenu() {
    Object1 = menuBar()->addMenu(QStringLiteral("&Object"));
    Object1->setObjectName(QStringLiteral("Object1"));
    Search1 = MakeAction(Object1, "Search1", QStringLiteral("&Search"));
    Search1->setEnabled(false);
    Refresh1 = MakeAction(Object1, "Refresh1", QStringLiteral("&Refresh"));
    N1 = Object1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit1 = MakeAction(Object1, "Exit1", QStringLiteral("E&xit"));

    Options1 = menuBar()->addMenu(QStringLiteral("O&ptions"));
    Options1->setObjectName(QStringLiteral("Options1"));
    IntruderLockReset =
        MakeAction(Options1, "IntruderLockReset", QStringLiteral("Reset &Intruder Lockout"));
    IntruderLockReset->setCheckable(true);
    IntruderLockReset->setChecked(true);
    IntruderLockONLY =
        MakeAction(Options1, "IntruderLockONLY", QStringLiteral("Reset Intruder Lockout ONLY"));
    IntruderLockONLY->setCheckable(true);
    IntruderLockONLY->setChecked(false);
    SetPassword = MakeAction(Options1, "SetPassword", QStringLiteral("Set &Password"));
    Server = MakeAction(Options1, "Server", QStringLiteral("&Server"));

    // Qt's frames are built without exception support: every handler is
    // connected through the adaptor that reports an error it lets escape
    // (a refused settings write) as the event loop would.
    platform::UserInterface& ui = program_.ui;
    connect(Search1, &QAction::triggered, this, platform::Guarded(ui, [this] { Search1Click(); }));
    connect(Refresh1, &QAction::triggered, this, platform::Guarded(ui, [this] { RefreshClick(); }));
    connect(Exit1, &QAction::triggered, this, platform::Guarded(ui, [this] { ExitClick(); }));
    // A checkable menu item inverts its own mark before it reports the
    // click; the handlers' first step is therefore done already.
    connect(IntruderLockReset, &QAction::triggered, this, platform::Guarded(ui, [this] {
                LockoutMarkInverted(*IntruderLockReset, *IntruderLockONLY);
            }));
    connect(IntruderLockONLY, &QAction::triggered, this, platform::Guarded(ui, [this] {
                LockoutMarkInverted(*IntruderLockONLY, *IntruderLockReset);
            }));
    connect(SetPassword, &QAction::triggered, this,
            platform::Guarded(ui, [this] { PasswordSetClick(); }));
    connect(Server, &QAction::triggered, this, platform::Guarded(ui, [this] { ServerClick(); }));
}

void TZelvaneForm::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    client->installEventFilter(this);

    Bevel1 = new QFrame(client);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Raised);
    Bevel1->setGeometry(3, 3, 425, 297);

    Label1 = new QLabel(QStringLiteral("Current Context:"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 16);
    Label1->adjustSize();

    NDSObjectList = new browser::ObjectListView(program_.objectList, pictures_, client);
    NDSObjectList->setObjectName(QStringLiteral("NDSObjectList"));
    NDSObjectList->setGeometry(10, 40, 409, 249);

    FormContext = new QLineEdit(client);
    FormContext->setObjectName(QStringLiteral("FormContext"));
    FormContext->setReadOnly(true);
    FormContext->setGeometry(88, 8, 329, 21);
    FormContext->setAccessibleName(QStringLiteral("Current Context"));

    setTabOrder(NDSObjectList, FormContext);
    NDSObjectList->setFocus();

    connect(NDSObjectList, &browser::ObjectListView::entryActivated, this,
            platform::Guarded(program_.ui, [this] { NDSObjectListDblClick(); }));
}

bool TZelvaneForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TZelvaneForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        // The frame's size is known only once the window manager has framed
        // the window; then the outer size is brought back to the design.
        QTimer::singleShot(0, this, &TZelvaneForm::FitOuterSize);
    }
}

void TZelvaneForm::FitOuterSize() {
    const QSize outer = frameGeometry().size();
    const QSize design(kDesignWidth, kDesignHeight);
    if (outer != design) resize(size() - (outer - design));
}

void TZelvaneForm::FormResize() {
    // A client area smaller than the margins gives empty controls, never a
    // negative size.
    const QSize client = centralWidget()->size();
    const int width = client.width();
    const int height = client.height();
    NDSObjectList->resize(std::max(0, width - 20), std::max(0, height - 50));
    FormContext->resize(std::max(0, width - Label1->width() - 23), FormContext->height());
    Bevel1->resize(std::max(0, width - 6), std::max(0, height - 6));
}

void TZelvaneForm::FormCreate() {
    PasswordForm = std::make_unique<reset::TPasswordForm>(
        nullptr, program_.paths.configFolder, program_.protection, program_.clock, program_.ui);
    ServerForm = std::make_unique<TServerForm>();
    SettingsFile = std::make_unique<platform::IniFile>(std::string(kSettingsFileName),
                                                       program_.paths.configFolder);
    LoadSettings();

    program_.tags.Create();
    program_.pendingNames.Clear();

    if (!browser::OpenDirectoryContext(program_.client, program_.directory, program_.ui)) return;
    FormContext->setText(FromBytes(browser::ContextText(program_.directory.localContext)));
    browser::Browser browser = program_.Browse();
    browser::FillObjectList(browser);
}

void TZelvaneForm::LoadSettings() {
    const platform::IniFile& settings = *SettingsFile;

    // Selecting the radio button switches the dialog to random mode, as the
    // operator's click would.
    if (settings.ReadBool(kSection, "RandomPassword", false))
        PasswordForm->RandPass->setChecked(true);
    PasswordForm->SetMinLength(settings.ReadInteger(kSection, "MinPasswordLength", 2));
    PasswordForm->SetMaxLength(settings.ReadInteger(kSection, "MaxPasswordLength", 2));

    // A sealed password is unsealed; a clear one was left by an earlier
    // version and is offered as it is. One that cannot be unsealed (another
    // account's, or damaged) reads as empty.
    std::string password = settings.ReadString(kSection, "Password", "");
    if (platform::DataProtection::IsSealed(password))
        password = program_.protection.Unseal(password).value_or(std::string());
    PasswordForm->Password->setText(FromBytes(password));
    std::fill(password.begin(), password.end(), '\0');

    program_.resetState.CurrentServer = settings.ReadString(kSection, "Server", "");
    IntruderLockReset->setChecked(settings.ReadBool(kSection, "ResetIntruderLockout", false));
    IntruderLockONLY->setChecked(settings.ReadBool(kSection, "ResetIntruderLockoutONLY", false));
}

void TZelvaneForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The list's entries refer to the tags: they go first, so that nothing
    // is left pointing at a freed tag.
    program_.objectList.Clear();
    program_.tags.Free();
    program_.pendingNames.Clear();
    SettingsFile.reset();
    browser::CloseDirectoryContext(program_.client, program_.directory);
}

void TZelvaneForm::ExitClick() {
    close();
}

void TZelvaneForm::RefreshClick() {
    program_.objectList.Clear();
    browser::Browser browser = program_.Browse();
    browser::FillObjectList(browser);
}

void TZelvaneForm::NDSObjectListDblClick() {
    browser::NavigationHooks hooks;
    hooks.showContext = [this](std::string_view text) { FormContext->setText(FromBytes(text)); };
    hooks.resetUser = [this](std::string_view entryName) {
        reset::Resetter resetter{program_.client,
                                 program_.directory,
                                 program_.resetState,
                                 *PasswordForm,
                                 program_.ui,
                                 IntruderLockReset->isChecked(),
                                 IntruderLockONLY->isChecked()};
        reset::ConfirmReset(resetter, entryName);
    };
    browser::Browser browser = program_.Browse();
    browser::NDSObjectListDblClick(browser, NDSObjectList->SelectedRow(), hooks);
}

void TZelvaneForm::IntruderLockResetClick() {
    IntruderLockReset->setChecked(!IntruderLockReset->isChecked());
    LockoutMarkInverted(*IntruderLockReset, *IntruderLockONLY);
}

void TZelvaneForm::IntruderLockONLYClick() {
    IntruderLockONLY->setChecked(!IntruderLockONLY->isChecked());
    LockoutMarkInverted(*IntruderLockONLY, *IntruderLockReset);
}

void TZelvaneForm::LockoutMarkInverted(QAction& clicked, QAction& other) {
    if (clicked.isChecked()) other.setChecked(false);
    // Both keys on every click, "ResetIntruderLockout" first. A refused
    // write is not caught here: it ends the handler, and the event loop
    // reports it.
    SettingsFile->WriteBool(kSection, "ResetIntruderLockout", IntruderLockReset->isChecked());
    SettingsFile->WriteBool(kSection, "ResetIntruderLockoutONLY", IntruderLockONLY->isChecked());
}

void TZelvaneForm::PasswordSetClick() {
    PasswordForm->exec();
}

void TZelvaneForm::ServerClick() {
    // The 50-character limit is on typing. A longer name from the settings
    // file is shown whole, so that OK without a change keeps it as it is.
    const QString current = FromBytes(program_.resetState.CurrentServer);
    ServerForm->ServerName->setMaxLength(
        std::max(TServerForm::kMaxServerNameChars, static_cast<int>(current.size())));
    ServerForm->ServerName->setText(current);
    if (ServerForm->exec() != platform::mrOk) return;
    // Taken as typed. The write comes first, so a refused write leaves
    // CurrentServer as it was.
    std::string name = ToBytes(ServerForm->ServerName->text());
    SettingsFile->WriteString(kSection, "Server", name);
    program_.resetState.CurrentServer = std::move(name);
}

void TZelvaneForm::Search1Click() {
    program_.ui.ShowError("This option is not currently available.");
}

}  // namespace zelvane::shell
