#include "reset/PasswordForm.h"

#include <QButtonGroup>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <cstdint>
#include <random>
#include <string>

#include "platform/Clock.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "platform/UncaughtError.h"
#include "platform/UserInterface.h"

namespace zelvane::reset {

namespace {

constexpr char kSettingsFileName[] = "ZELVANE.INI";
constexpr char kSection[] = "Initialization";

// 10 to the power 9 is the largest power of ten below 2^31, so lengths above
// 9 digits cannot be drawn in signed 32-bit arithmetic.
constexpr std::int32_t kMaxRandomDigits = 9;

std::string TextOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// A uniform draw in [0, bound) from the generator's 32-bit outputs. Done by
// hand (rejection of the incomplete last block) so that a seed gives the same
// number with every standard library.
std::uint32_t UniformBelow(std::mt19937& generator, std::uint32_t bound) {
    const std::uint64_t span = std::uint64_t{1} << 32;
    const std::uint64_t limit = span - span % bound;
    for (;;) {
        const std::uint64_t value = generator();
        if (value < limit) return static_cast<std::uint32_t>(value % bound);
    }
}

}  // namespace

TPasswordForm::TPasswordForm(QWidget* owner, const std::filesystem::path& settingsFolder,
                             const platform::DataProtection& protection,
                             const platform::Clock& clock, platform::UserInterface& ui)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settingsFolder_(settingsFolder),
      protection_(protection),
      clock_(clock),
      ui_(ui) {
    setWindowTitle(QStringLiteral("New Password"));
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    setFixedSize(231, 189);

    SpecPass = new QRadioButton(QStringLiteral("&Specify Password"), this);
    SpecPass->setObjectName(QStringLiteral("SpecPass"));
    SpecPass->setGeometry(8, 8, 113, 17);

    Label1 = new QLabel(QStringLiteral("Password:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(48, 48, 49, 13);

    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setGeometry(104, 40, 113, 21);
    Password->setMaxLength(10);
    Password->setEchoMode(QLineEdit::Password);

    RandPass = new QRadioButton(QStringLiteral("&Random Password"), this);
    RandPass->setObjectName(QStringLiteral("RandPass"));
    RandPass->setGeometry(8, 80, 113, 17);

    Label2 = new QLabel(QStringLiteral("Length:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(61, 120, 36, 13);

    MinLen = new QLineEdit(this);
    MinLen->setObjectName(QStringLiteral("MinLen"));
    MinLen->setGeometry(104, 112, 25, 21);
    MinLen->setMaxLength(2);

    Label3 = new QLabel(QStringLiteral("to"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(152, 120, 9, 13);

    MaxLen = new QLineEdit(this);
    MaxLen->setObjectName(QStringLiteral("MaxLen"));
    MaxLen->setGeometry(192, 112, 25, 21);
    MaxLen->setMaxLength(2);

    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(80, 160, 75, 25);
    OkButton->setDefault(true);

    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    modes->addButton(SpecPass);
    modes->addButton(RandPass);

    // The design's state, set before the handlers are connected: specify
    // mode, the length controls disabled.
    SpecPass->setChecked(true);
    Label2->setEnabled(false);
    MinLen->setEnabled(false);
    Label3->setEnabled(false);
    MaxLen->setEnabled(false);

    setTabOrder(Password, OkButton);
    setTabOrder(OkButton, SpecPass);
    setTabOrder(SpecPass, RandPass);
    setTabOrder(RandPass, MinLen);
    setTabOrder(MinLen, MaxLen);

    // A selection by the program (the settings at start-up) switches the
    // controls just as the operator's click does.
    connect(SpecPass, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) SpecPassClick();
    });
    connect(RandPass, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) RandPassClick();
    });
    // A refused settings write leaves OK as an error; it must not unwind
    // through the button's Qt frames.
    connect(OkButton, &QPushButton::clicked, this,
            platform::Guarded(ui_, [this] { OkButtonClick(); }));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    FMinLength = 0;
    FMaxLength = 0;
}

void TPasswordForm::SetMinLength(std::int32_t value) {
    FMinLength = value;
    MinLen->setText(QString::number(value));
}

void TPasswordForm::SetMaxLength(std::int32_t value) {
    FMaxLength = value;
    MaxLen->setText(QString::number(value));
}

void TPasswordForm::MakePassword() {
    if (SpecPass->isChecked()) {
        FNewPassword = TextOf(Password);
        return;
    }

    // Beyond 9 digits 10^length overflows 32 bits; a minimum above the
    // maximum leaves nothing to draw from. Either way no number is made, and
    // the reset stops at the empty password.
    if (FMinLength > kMaxRandomDigits || FMaxLength > kMaxRandomDigits) {
        FNewPassword.clear();
        return;
    }
    std::int32_t low = 1;
    for (std::int32_t i = 1; i < FMinLength; ++i) low *= 10;
    std::int32_t high = 10;
    for (std::int32_t i = 1; i < FMaxLength; ++i) high *= 10;
    if (low >= high - 1) {
        FNewPassword.clear();
        return;
    }

    // Seeded afresh on every call, so two calls in one millisecond agree.
    std::mt19937 generator(static_cast<std::uint32_t>(clock_.MillisecondsOfDay()));
    const auto bound = static_cast<std::uint32_t>(high - 1 - low);
    const auto r = static_cast<std::int32_t>(UniformBelow(generator, bound));
    FNewPassword = std::to_string(low + r);
}

void TPasswordForm::FormShow() {
    Password->selectAll();
}

void TPasswordForm::SpecPassClick() {
    Label1->setEnabled(true);
    Password->setEnabled(true);
    Label2->setEnabled(false);
    Label3->setEnabled(false);
    MinLen->setEnabled(false);
    MaxLen->setEnabled(false);
}

void TPasswordForm::RandPassClick() {
    Label1->setEnabled(false);
    Password->setEnabled(false);
    Label2->setEnabled(true);
    Label3->setEnabled(true);
    MinLen->setEnabled(true);
    MaxLen->setEnabled(true);
}

void TPasswordForm::OkButtonClick() {
    platform::IniFile settings(kSettingsFileName, settingsFolder_);

    if (RandPass->isChecked()) {
        const auto minLength = platform::ParseInt32(TextOf(MinLen));
        if (!minLength) {
            ui_.ShowError("The minimum password length is invalid.");
            return;
        }
        FMinLength = *minLength;
        const auto maxLength = platform::ParseInt32(TextOf(MaxLen));
        if (!maxLength) {
            ui_.ShowError("The maximum password length is invalid.");
            return;
        }
        FMaxLength = *maxLength;
        if (FMaxLength < FMinLength) {
            ui_.ShowError("The minimum password length must be less than the maximum.");
            return;
        }
        if (FMinLength == 0 || FMaxLength == 0) {
            ui_.ShowError("The minimum and maximum password length must be set.");
            return;
        }
        // The edits admit two digits, but MakePassword can draw at most 9.
        if (FMinLength > kMaxRandomDigits || FMaxLength > kMaxRandomDigits) {
            ui_.ShowError("The password length cannot be more than 9 digits.");
            return;
        }
        settings.WriteBool(kSection, "RandomPassword", true);
        settings.WriteInteger(kSection, "MinPasswordLength", FMinLength);
        settings.WriteInteger(kSection, "MaxPasswordLength", FMaxLength);
    } else {
        // Sealed before anything is written, so that a sealing failure
        // leaves the file as it was. An empty password is sealed too.
        const std::string sealed = protection_.Seal(TextOf(Password));
        settings.WriteBool(kSection, "RandomPassword", false);
        settings.WriteString(kSection, "Password", sealed);
    }
    accept();
}

void TPasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TPasswordForm::keyPressEvent(QKeyEvent* event) {
    // The dialog has no Cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace zelvane::reset
