#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Test discovery runs the program without the test's environment: pick the
// offscreen platform here unless one was chosen.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
