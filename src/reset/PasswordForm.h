#pragma once

// TPasswordForm: the new-password dialog. Specify mode sends the typed
// password; random mode sends a fresh random number whose count of digits
// lies between FMinLength and FMaxLength.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zelvane::platform {
class Clock;
class DataProtection;
class UserInterface;
}  // namespace zelvane::platform

namespace zelvane::reset {

class TPasswordForm final : public QDialog {
    Q_OBJECT
public:
    // settingsFolder: where "ZELVANE.INI" lives, for OK's own settings file
    // object; protection seals the password OK stores.
    TPasswordForm(QWidget* owner, const std::filesystem::path& settingsFolder,
                  const platform::DataProtection& protection, const platform::Clock& clock,
                  platform::UserInterface& ui);

    void SetMinLength(std::int32_t value);
    void SetMaxLength(std::int32_t value);
    // Fixes FNewPassword: the typed text, or a fresh random number.
    void MakePassword();

    // Handlers.
    void FormShow();
    void SpecPassClick();
    void RandPassClick();
    void OkButtonClick();

    // Controls, with their design names.
    QRadioButton* SpecPass;
    QLabel* Label1;
    QLineEdit* Password;
    QRadioButton* RandPass;
    QLabel* Label2;
    QLineEdit* MinLen;
    QLabel* Label3;
    QLineEdit* MaxLen;
    QPushButton* OkButton;

    std::int32_t FMinLength = 0;
    std::int32_t FMaxLength = 0;
    std::string FNewPassword;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::filesystem::path settingsFolder_;
    const platform::DataProtection& protection_;
    const platform::Clock& clock_;
    platform::UserInterface& ui_;
};

}  // namespace zelvane::reset
