// A tick's work yields to the user: a key that waits when the tick comes due
// is handled and drawn before the tick applies what the other thread reported.
#include "ui/application.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace velorin::ui::qt::testing {
namespace {

// `ticks` stands for the reports a tick applies.
struct Typing {
    // Mirrors the text input: each Edited message overwrites it with the whole current text.
    std::string input;
    int ticks = 0;
};
struct Edited {
    std::string text;
};
struct Tick {};
using TypingMsg = std::variant<Edited, Tick>;

// Passed to on_input as a plain function, so each edit of the input becomes an Edited message
// carrying the field's full text.
TypingMsg edited(std::string text) { return Edited{std::move(text)}; }

// The subscription fires at this interval, and each applied tick burns a quarter of it (75 ms) of
// CPU time.
constexpr auto period = std::chrono::milliseconds(300);

// Reads the CPU time the calling thread has used, so a loop measured with it keeps the thread
// busy; sleeping or waiting would not advance it.
std::chrono::nanoseconds thread_cpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Application<Typing, TypingMsg> typing_app(std::shared_ptr<Doorbell> bell) {
    return Application<Typing, TypingMsg>{
        .boot = [] { return Typing{}; },
        .update =
            [](Typing& s, TypingMsg m) {
                if (auto* e = std::get_if<Edited>(&m)) s.input = e->text;
                if (std::holds_alternative<Tick>(m)) {
                    ++s.ticks;
                    // A dear tick (in processor time): the next one waits the whole period.
                    const auto start = thread_cpu();
                    // Spins on the event-loop thread until 75 ms of its own CPU time has gone, so
                    // nothing queued meanwhile is handled until the tick's work ends.
                    while (thread_cpu() - start < period / 4) {
                    }
                }
            },
        .view =
            [](const Typing& s) -> Element<TypingMsg> {
                // The input shows s.input, and the text below it shows how many ticks had been
                // applied when the view was built.
                return column<TypingMsg>(text_input("type", s.input).on_input(&edited), text(std::to_string(s.ticks)));
            },
        .title = [](const Typing&) { return std::string("typing"); },
        .theme = [](const Typing&) { return Theme{}; },
        .subscription =
            [bell](const Typing&) {
                // The test rings `bell` and then waits for the tick count to rise, so the bell
                // takes part in getting ticks applied at this period.
                Subscription sub;
                sub.tick = period;
                sub.tick_bell = bell;
                return sub;
            },
        .tick = [] { return TypingMsg{Tick{}}; },
        .key_event = [](KeyEvent) { return TypingMsg{Tick{}}; },
        .window = WindowSettings{.size = {300, 120}, .min_size = std::nullopt, .icon = std::nullopt},
    };
}

// Each paint of the input: what it showed and how many ticks were applied then.
class PaintLog final : public QObject {
public:
    PaintLog(QLineEdit* edit, const Program<Typing, TypingMsg>& program) : edit_(edit), program_(program) {
        // Watches the line edit's own events, so each of its paints is logged before it is drawn.
        edit_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::Paint) {
            // Pairs the text on screen at this paint with the tick count in the program's state at
            // the same moment.
            paints.push_back({edit_->text(), program_.state()->ticks});
        }
        // Returning false lets the paint go on as usual.
        return false;
    }

    struct Paint {
        QString text;
        int ticks;
    };
    std::vector<Paint> paints;

private:
    QLineEdit* edit_;
    const Program<Typing, TypingMsg>& program_;
};

// As the window system hands a key over: queued, not sent.
void post_key(QLineEdit* edit, char letter) {
    const QString text(QChar(static_cast<char16_t>(letter)));
    // Offsets from Key_A, so only the letters 'a' to 'z' map correctly: 'x' gives Key_A + 23,
    // which is Key_X.
    const int key = Qt::Key_A + (letter - 'a');
    // Posting, unlike QTest::keyClick, only queues the press and the release; they are handled
    // when the event loop next runs.
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

struct Arrival {
    const char* name;
    // Queues a key so that it waits together with a tick that is due.
    std::function<void(Window&, QLineEdit*)> queue;
};

TEST(TickOrder, AKeyWaitingWithADueTickIsDrawnBeforeTheTickIsApplied) {
    const Arrival arrivals[] = {
        {"key queued, then the timer ran out while the thread was busy",
         [](Window&, QLineEdit* edit) {
             // The key waits in the queue while the sleep blocks the thread 50 ms past the period,
             // so the timer comes due behind it.
             post_key(edit, 'x');
             std::this_thread::sleep_for(period + std::chrono::milliseconds(50));
         }},
        {"the timer ran out, then the key came before the tick's work",
         [](Window& window, QLineEdit* edit) {
             // Shared so that the slot can hold its own connection and disconnect itself on the
             // first timeout, posting exactly one key.
             auto once = std::make_shared<QMetaObject::Connection>();
             *once = QObject::connect(&window.tick_timer(), &QTimer::timeout, [once, edit] {
                 QObject::disconnect(*once);
                 post_key(edit, 'x');
             });
         }},
    };
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.name);
        auto bell = std::make_shared<Doorbell>();
        // Each arrival gets a fresh program and window, so tick counts and paints of one case do
        // not reach the next.
        Program<Typing, TypingMsg> program(typing_app(bell));
        Window window(program, program.application().window);
        window.start();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QLineEdit* edit = window.findChild<InputView*>()->line_edit();
        // Focus on the line edit makes the posted keys edit its text instead of reaching
        // key_event.
        edit->setFocus();

        // A first tick, so that the next one waits.
        bell->ring();
        // The first ring applies one tick; its busy work means the next tick waits the whole
        // period.
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.state()->ticks == 1; }, 2000));
        bell->ring();
        // An active timer means the second tick is pending, and the count must still be 1 before
        // the key is queued.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.tick_timer().isActive(); }, 2000));

        ASSERT_EQ(program.state()->ticks, 1);

        // Created after the first tick, so only paints from here on are logged.
        PaintLog log(edit, program);
        arrival.queue(window, edit);
        const auto shown = [&] {
            return std::find_if(log.paints.begin(), log.paints.end(),
                                [](const PaintLog::Paint& p) { return p.text == "x"; });
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.state()->ticks == 2 && shown() != log.paints.end(); }, 2000));
        EXPECT_EQ(program.state()->input, "x");
        // The first paint showing "x" must have happened while only the first tick was applied.
        EXPECT_EQ(shown()->ticks, 1) << "the key was drawn only after the tick was applied";
    }
}

}  // namespace
}  // namespace velorin::ui::qt::testing
