// Zelvane: the program's entry. Builds the program-wide state and runs the
// start-up order.

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
