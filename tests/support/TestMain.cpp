// main() of every test program: a QApplication (on the platform that
// QT_QPA_PLATFORM names, offscreen under the test command), then GoogleTest.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
