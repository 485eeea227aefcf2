#pragma once

// TSplashScreen: the borderless window shown for three seconds before the
// main window exists. Its ClosingTimer starts with it and closes it.

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace zelvane::shell {

struct TitleLefts {
    int left1 = 0;
    int left2 = 0;
    int left3 = 0;
};

// Where the three pieces of the title go, given their widths: a title
// narrower than 122 pixels is centred 70 pixels from the right edge, a wider
// one ends near the right edge; the pieces are 2 and 1 pixels apart.
// Widths are never negative.
TitleLefts TitleLayout(int w1, int w2, int w3, int clientWidth);

class TSplashScreen final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 385;
    static constexpr int kClientHeight = 153;
    static constexpr int kClosingInterval = 3000;  // ms

    explicit TSplashScreen(QWidget* owner = nullptr);

    // Sizes the title's pieces to their text and lays them out.
    void FormActivate();
    // The timer's tick: closes the splash screen, which ends its showing.
    void ClosingTimerTimer();

    QFrame* Shape1;
    QLabel* Image1;
    QLabel* Title1;
    QLabel* Title2;
    QLabel* Title3;
    QLabel* Label5;
    QLabel* Label7;
    QLabel* Label1;
    QTimer* ClosingTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace zelvane::shell
