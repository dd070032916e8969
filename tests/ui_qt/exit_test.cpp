/*
 * Checks that closing the window ends the process while the state still owns a thread stuck in a
 * read. The test starts this same binary as a child with kExitChildFlag, so main hands control to
 * run_exit_child. The child's worker reads a pipe that nobody writes to, its windows close 300 ms
 * in, and run's result goes straight to std::quick_exit. The parent then expects a normal exit
 * with code 0 well within the timeout.
 */
#include "exit_child.hpp"

#include "ui/application.hpp"
#include "ui/qt/run.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace velorin::ui::qt::testing {

namespace {

// The only message there is, and update ignores it; the application exists only to be closed.
struct Quit {
    bool operator==(const Quit&) const = default;
};

// Owns a worker that never returns from its read: destroying it would hang
// (or terminate, were it joinable at destruction), so exit must not run it.
struct BlockedState {
    std::unique_ptr<std::thread> worker;
    int pipe_fds[2] = {-1, -1};
};

}  // namespace

void run_exit_child() {
    Application<BlockedState, Quit> app{
        .boot =
            [] {
                BlockedState s;
                // A failed pipe ends the child at once with code 3, which the parent's exit-code
                // check reports.
                if (pipe(s.pipe_fds) != 0) std::_Exit(3);
                const int fd = s.pipe_fds[0];
                // The thread is never joined or detached, so destroying the unique_ptr here would
                // call std::terminate.
                s.worker = std::make_unique<std::thread>([fd] {
                    char byte = 0;
                    (void)read(fd, &byte, 1);  // nobody ever writes
                });
                // The user closes the window shortly after start.
                QTimer::singleShot(300, [] { QApplication::closeAllWindows(); });
                return s;
            },
        .update = [](BlockedState&, Quit) {},
        .view = [](const BlockedState&) -> Element<Quit> { return text("closing soon"); },
        .title = [](const BlockedState&) { return std::string("exit"); },
        .theme = [](const BlockedState&) { return Theme{}; },
        .subscription = [](const BlockedState&) { return Subscription{}; },
        .tick = [] { return Quit{}; },
        .key_event = [](KeyEvent) { return Quit{}; },
        .window = WindowSettings{.size = {320, 200}, .min_size = std::nullopt, .icon = std::nullopt},
    };
    // std::quick_exit does not return, so `app` and whatever holds the blocked thread are never
    // destroyed; only run's result becomes the exit code.
    std::quick_exit(run(std::move(app)));
}

TEST(QtExit, ClosingTheWindowEndsTheProcessWhileAWorkerIsBlocked) {
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kExitChildFlag)});
    ASSERT_TRUE(child.waitForStarted(5000));
    const bool finished = child.waitForFinished(20000);
    // Killing before the assertion keeps a hung child from outliving the test.
    if (!finished) child.kill();
    ASSERT_TRUE(finished) << "the process hung after its window closed";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // The child's stderr is attached so a failure shows what the child printed.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_LT(clock.elapsed(), 20000);
}

}  // namespace velorin::ui::qt::testing
