#include "exit_child.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Test discovery runs the program without the test's environment: pick the
// offscreen platform here unless one was chosen.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The exit test runs this program again as a child that plays the application.
    if (argc > 1 && std::strcmp(argv[1], velorin::ui::qt::testing::kExitChildFlag) == 0) {
        velorin::ui::qt::testing::run_exit_child();
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
