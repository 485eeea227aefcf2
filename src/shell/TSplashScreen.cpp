/*
 * Draws the splash screen from fixed design rectangles and closes it when its single-shot timer
 * fires. TitleLayout works out where the three title labels go from their measured widths.
 * FormActivate sizes the labels to their text and moves them. It runs when the screen is shown and
 * again on each activation, so substitute fonts of other widths still line up.
 */
#include "shell/TSplashScreen.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <cstdint>

#include "shell/ShellFonts.h"

namespace zelvane::shell {

TitleLefts TitleLayout(int w1, int w2, int w3, int clientWidth) {
    // 64-bit sums: three widths and their doubles never overflow.
    const std::int64_t total = std::int64_t{w1} + w2 + w3;
    // An odd total loses a pixel in halving: 57 gives half 28.
    const std::int64_t half = total / 2;
    // For the design widths 10, 31 and 15, the total is 56 and half is 28, so left1 = 385 - 70 -
    // 28 = 287, then 287 + 10 + 2 = 299 and 299 + 31 + 1 = 331. Widths 50, 60 and 30 give half 70,
    // which is over 60, so left1 = 385 - 10 - 140 = 235 and the title ends at 378.
    const std::int64_t left1 = half <= 60 ? clientWidth - 70 - half : clientWidth - 10 - 2 * half;
    TitleLefts lefts;
    lefts.left1 = static_cast<int>(left1);
    lefts.left2 = static_cast<int>(left1 + w1 + 2);
    lefts.left3 = static_cast<int>(left1 + w1 + 2 + w2 + 1);
    return lefts;
}

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  const QRect& design) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setGeometry(design);
    return label;
}

QLabel* MakeTitle(QWidget* parent, const char* name, const QString& text, Qt::GlobalColor colour,
                  const QRect& design) {
    // Titles use the 32-pixel title font, and each label fills its own white background.
    QLabel* label = MakeLabel(parent, name, text, TitleFont(32), design);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

}  // namespace

TSplashScreen::TSplashScreen(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    setWindowTitle(QStringLiteral("SplashScreen"));
    setFont(SansSerifFont());
    setFixedSize(kClientWidth, kClientHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // The white palette only paints when background filling is on.
    setAutoFillBackground(true);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // Covers the whole client area, giving the window its 2-pixel black outline on white.
    Shape1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setFrameShadow(QFrame::Plain);
    Shape1->setLineWidth(2);
    QPalette outline = Shape1->palette();
    outline.setColor(QPalette::WindowText, Qt::black);
    outline.setColor(QPalette::Window, Qt::white);
    Shape1->setPalette(outline);
    Shape1->setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/shell/splash.png")));
    Image1->setGeometry(16, 8, 220, 120);

    // The product name in three pieces: red "Z", black "elva", red "ne".
    Title1 = MakeTitle(this, "Title1", QStringLiteral("Z"), Qt::red, QRect(284, 8, 10, 38));
    // Only the y of these rectangles lasts, because FormActivate replaces each x.
    Title2 = MakeTitle(this, "Title2", QStringLiteral("elva"), Qt::black, QRect(296, 8, 31, 38));
    Title3 = MakeTitle(this, "Title3", QStringLiteral("ne"), Qt::red, QRect(328, 8, 15, 38));

    Label5 = MakeLabel(this, "Label5", QStringLiteral("Version 1.40"), SerifFont(13),
                       QRect(281, 80, 65, 15));
    Label7 = MakeLabel(this, "Label7", QStringLiteral("32-bit Client"), SerifFont(13),
                       QRect(283, 96, 64, 15));
    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("Help-desk password and intruder-lockout resets for the "
                                      "directory."),
                       SerifFont(9), QRect(48, 136, 292, 12));
    // The design sizes fit the original fonts; substitutes may be wider, so
    // these labels size themselves to their text as well.
    for (QLabel* label : {Label5, Label7, Label1}) label->adjustSize();

    ClosingTimer = new QTimer(this);
    ClosingTimer->setObjectName(QStringLiteral("ClosingTimer"));
    ClosingTimer->setSingleShot(true);
    ClosingTimer->setInterval(kClosingInterval);
    connect(ClosingTimer, &QTimer::timeout, this, &TSplashScreen::ClosingTimerTimer);
    // Started here, so the three seconds count from construction, not from when the screen is
    // shown.
    ClosingTimer->start();
}

void TSplashScreen::FormActivate() {
    // Sizing first makes the widths fit the fonts actually matched, not the design ones.
    for (QLabel* title : {Title1, Title2, Title3}) title->adjustSize();
    const TitleLefts lefts =
        TitleLayout(Title1->width(), Title2->width(), Title3->width(), kClientWidth);
    Title1->move(lefts.left1, Title1->y());
    Title2->move(lefts.left2, Title2->y());
    Title3->move(lefts.left3, Title3->y());
}

void TSplashScreen::ClosingTimerTimer() {
    close();
}

void TSplashScreen::showEvent(QShowEvent* event) {
    // Lay the title out before the first paint, whether or not the window
    // system ever makes the splash screen the active window.
    FormActivate();
    QDialog::showEvent(event);
}

void TSplashScreen::changeEvent(QEvent* event) {
    // Laid out again each time the window gains activation; losing it does nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QDialog::changeEvent(event);
}

}  // namespace zelvane::shell
