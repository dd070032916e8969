// The tick that waits for a bell: a window whose application waits on
// another thread wakes only when that thread has rung.
#include "ui/application.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace velorin::ui::qt::testing {
namespace {

struct Quiet {
    int ticks = 0;
    int frames = 0;
};
struct Tick {};

Application<Quiet, Tick> bell_app(std::shared_ptr<Doorbell> bell) {
    return Application<Quiet, Tick>{
        .boot = [] { return Quiet{}; },
        .update = [](Quiet& s, Tick) { ++s.ticks; },
        .view = [](const Quiet& s) -> Element<Tick> { return text(std::to_string(s.ticks)); },
        .title = [](const Quiet&) { return std::string("bell"); },
        .theme = [](const Quiet&) { return Theme{}; },
        .subscription =
            [bell](const Quiet&) {
                Subscription sub;
                sub.tick = std::chrono::milliseconds(20);
                sub.tick_bell = bell;
                return sub;
            },
        .tick = [] { return Tick{}; },
        .key_event = [](KeyEvent) { return Tick{}; },
        .window = WindowSettings{.size = {200, 100}, .min_size = std::nullopt, .icon = std::nullopt},
    };
}

TEST(TickBell, TicksOnlyAfterTheBellRangAndOnceForManyRings) {
    auto bell = std::make_shared<Doorbell>();
    Program<Quiet, Tick> program(bell_app(bell));
    Window window(program, WindowSettings{.size = {200, 100}, .min_size = std::nullopt, .icon = std::nullopt});
    window.start();
    window.show();

    // Quiet: no tick at all, for many periods.
    QTest::qWait(300);
    EXPECT_EQ(program.state()->ticks, 0);

    // Rings from another thread, all before the window looks: one tick.
    std::thread([&] {
        for (int i = 0; i < 50; ++i) bell->ring();
    }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state()->ticks == 1; }, 2000));
    QTest::qWait(200);
    EXPECT_EQ(program.state()->ticks, 1);

    // A ring after that tick brings the next one.
    bell->ring();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state()->ticks == 2; }, 2000));
    QTest::qWait(200);
    EXPECT_EQ(program.state()->ticks, 2);
}

TEST(TickBell, ABellThatRangBeforeTheWindowListenedIsHeard) {
    auto bell = std::make_shared<Doorbell>();
    bell->ring();
    Program<Quiet, Tick> program(bell_app(bell));
    Window window(program, WindowSettings{.size = {200, 100}, .min_size = std::nullopt, .icon = std::nullopt});
    window.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state()->ticks == 1; }, 2000));
}

// Nothing to compare: a ring that reached the destroyed window is a use after
// free, which the sanitizers report as a failure.
TEST(TickBell, RingingAfterTheWindowIsGoneIsHarmless) {
    auto bell = std::make_shared<Doorbell>();
    {
        Program<Quiet, Tick> program(bell_app(bell));
        Window window(program, WindowSettings{.size = {200, 100}, .min_size = std::nullopt, .icon = std::nullopt});
        window.start();
    }
    bell->ring();
    QTest::qWait(50);
}

}  // namespace
}  // namespace velorin::ui::qt::testing
