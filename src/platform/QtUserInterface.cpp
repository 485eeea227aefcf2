#include "platform/QtUserInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QWindow>
#include <algorithm>

namespace zelvane::platform {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon IconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Error:
            return QMessageBox::Critical;
        case BoxKind::Information:
            return QMessageBox::Information;
        case BoxKind::Warning:
            return QMessageBox::Warning;
    }
    return QMessageBox::Critical;
}

// QMessageBox wraps its text at 500 pixels at most; our boxes wrap at half
// the screen's width, so the box is sized again once Qt has laid it out.
class HalfScreenMessageBox final : public QMessageBox {
public:
    HalfScreenMessageBox() = default;

protected:
    // Qt sizes the box when it is shown and on every layout request; ours
    // comes after each.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if ((event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) &&
            isVisible())
            FitToHalfScreen();
        return handled;
    }

private:
    void FitToHalfScreen() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QLayout* grid = layout();
        QScreen* shownOn = screen();
        if (label == nullptr || grid == nullptr || shownOn == nullptr) return;
        const QRect area = shownOn->availableGeometry();
        // The window frame counts towards the half screen.
        const int frameExtra = std::max(frameGeometry().width() - width(), 0);
        const int limit = std::max(area.width() / 2 - frameExtra, 1);

        // Everything in a row beside the text: margins, icon and spacing.
        grid->activate();
        const int besideText = std::max(width() - label->width(), 0);
        const QRect oneLine = label->fontMetrics().boundingRect(
            QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::TextExpandTabs, label->text());
        const bool wrap = oneLine.width() + besideText > limit;
        label->setWordWrap(wrap);

        int boxWidth = wrap ? limit : oneLine.width() + besideText;
        // Never narrower than the buttons or the title need.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        grid->invalidate();
        grid->activate();
        boxWidth = std::max(boxWidth, grid->totalMinimumSize().width());
        const int boxHeight = grid->hasHeightForWidth() ? grid->totalHeightForWidth(boxWidth)
                                                        : grid->totalMinimumSize().height();
        setFixedSize(boxWidth, boxHeight);

        // Our own changes asked for a new layout: it is done already.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);

        QRect frame = frameGeometry();
        frame.setSize(frame.size() - size() + QSize(boxWidth, boxHeight));
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
};

// The arrow shows while a box is open, whatever the program had set; the
// earlier cursor comes back when it closes.
class ArrowWhileOpen {
public:
    ArrowWhileOpen() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowWhileOpen() { QApplication::restoreOverrideCursor(); }
    ArrowWhileOpen(const ArrowWhileOpen&) = delete;
    ArrowWhileOpen& operator=(const ArrowWhileOpen&) = delete;
};

}  // namespace

QtUserInterface::~QtUserInterface() {
    if (hourGlass_ && QApplication::instance() != nullptr) SetCursor(crDefault);
}

std::unique_ptr<QMessageBox> QtUserInterface::BuildMessageBox(std::string_view text, BoxKind kind,
                                                              BoxButtons buttons,
                                                              std::string_view title) {
    auto box = std::make_unique<HalfScreenMessageBox>();
    box->setWindowTitle(ToQString(title.empty() ? BoxTitle(kind) : title));
    box->setIcon(IconOf(kind));
    // Names from the directory may hold "<" or "&": never read them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(ToQString(text));
    // OK left of Cancel on every desktop, whatever order its theme prefers.
    if (auto* buttonBox = box->findChild<QDialogButtonBox*>())
        buttonBox->setStyleSheet(QStringLiteral("QDialogButtonBox { button-layout: 0; }"));

    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    box->setDefaultButton(ok);
    if (buttons == BoxButtons::OkCancel) {
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("Cancel"));
        box->setEscapeButton(cancel);
    } else {
        box->setEscapeButton(ok);
    }
    return box;
}

int QtUserInterface::RunMessageBox(QMessageBox& box) {
    // Only a pressed button (by mouse, Enter or Escape) emits buttonClicked;
    // a box closed from its title bar does not, though Qt then reports its
    // escape button as clicked.
    QAbstractButton* pressed = nullptr;
    const QMetaObject::Connection connection =
        QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                         [&pressed](QAbstractButton* button) { pressed = button; });
    {
        ArrowWhileOpen arrow;
        box.exec();
    }
    QObject::disconnect(connection);
    return ResultOf(box, pressed);
}

int QtUserInterface::ResultOf(const QMessageBox& box, const QAbstractButton* pressed) {
    return pressed != nullptr && pressed == box.button(QMessageBox::Ok) ? mrOk : mrCancel;
}

int QtUserInterface::ShowMessage(std::string_view text, BoxKind kind, BoxButtons buttons,
                                 std::string_view title) {
    const std::unique_ptr<QMessageBox> box = BuildMessageBox(text, kind, buttons, title);
    return RunMessageBox(*box);
}

void QtUserInterface::SetCursor(int cursor) {
    if (cursor == crHourGlass) {
        // One level only: a second hourglass must not need a second restore.
        if (!hourGlass_) QApplication::setOverrideCursor(Qt::WaitCursor);
        hourGlass_ = true;
        return;
    }
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    hourGlass_ = false;
}

}  // namespace zelvane::platform
