// Keystrokes in the composer while the whole client takes a flood of 100,000
// lines, and while it is idle: the real connection worker against a local TLS
// server in another process, the real tick, view and offscreen window. A
// thread of its own posts the key presses to the composer at set moments,
// whatever the window's thread is busy with, and each character is timed from
// its key press to the first paint of the composer that shows it. A key may
// wait for a tick that was already working or drawing when it came; none may
// wait for a tick that began after the key was handled.
#include "bin/gui/app_state.hpp"
#include "bin/gui/application.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/layout.hpp"
#include "config/store.hpp"
#include "flood_client.hpp"
#include "support/test_certificates.hpp"
#include "ui/application.hpp"
#include "ui/element.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace gui = velorin::gui;
namespace ui = velorin::ui;
namespace config = velorin::config;
namespace bench = velorin::bench;
using bench::composer_edit;
using bench::press_connect;
using bench::accept_client;
using bench::read_until;
using bench::channel_name;
using bench::flood_bytes;
using bench::flood_channels;
using bench::flood_lines;
using bench::write_all;
using gui::UiMessage;
using Clock = std::chrono::steady_clock;

constexpr std::size_t keys = 60;
// Typing starts once the flood is under way.
constexpr auto flood_typing_delay = std::chrono::milliseconds(50);
constexpr int runs = 5;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// When each key goes down, from the first: 8 to 40 ms apart, as a quick typist
// goes, in an order that falls on every moment of the tick's period.
std::array<std::chrono::microseconds, keys> key_schedule() {
    std::array<std::chrono::microseconds, keys> at{};
    std::uint32_t seed = 12345;
    std::chrono::microseconds t{0};
    for (auto& key : at) {
        key = t;
        seed = seed * 1103515245u + 12345u;
        t += std::chrono::microseconds(8000 + (seed >> 8) % 32000);
    }
    return at;
}

std::string setup_lines() {
    std::string out = ":srv 001 velorin :Welcome to the flood\r\n"
                      ":srv 005 velorin PREFIX=(ov)@+ CHANTYPES=# :are supported\r\n";
    for (int c = 0; c < flood_channels; ++c) {
        out += ":velorin!u@flood.test JOIN " + channel_name(c) + "\r\n";
        out += ":srv 353 velorin = " + channel_name(c) + " :velorin @op +voice alice bob carol\r\n";
        out += ":srv 366 velorin " + channel_name(c) + " :End of /NAMES list.\r\n";
    }
    return out;
}

bool flood_shown(const gui::AppState& state) {
    std::uint64_t total = 0;
    for (const auto& channel : state.snapshot.channels) total += channel.total_lines;
    return total >= flood_lines;
}

// ---- the server, in a child process ----

// Serves one client: the welcome and the joins, then, when the client says
// so, the flood; then it reads until the client leaves.
[[noreturn]] void serve(int listener, const velorin::test::KeyPair& identity, int go_fd) {
    std::string seen;
    SSL* ssl = accept_client(listener, identity, seen);
    if (!write_all(ssl, setup_lines())) _exit(3);
    const std::string flood = flood_bytes();
    char go = 0;
    if (::read(go_fd, &go, 1) != 1) _exit(4);
    if (!write_all(ssl, flood)) _exit(5);
    char buffer[4096];
    while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
    }
    _exit(0);
}

// ---- the window's thread, as seen from outside ----

struct Span {
    Clock::time_point from;
    Clock::time_point to;
    bool paint = false;
};

// Notes how long each event the loop hands out keeps the window's thread.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        const bool paint = event->type() == QEvent::UpdateRequest;
        const auto from = Clock::now();
        const bool done = QApplication::notify(receiver, event);
        deliveries.push_back({from, Clock::now(), paint});
        --depth_;
        return done;
    }

    std::vector<Span> deliveries;

private:
    int depth_ = 0;
};

// The program as the window sees it: when each tick began and when each
// composer edit was handled.
class WatchedHost final : public ui::Host {
public:
    explicit WatchedHost(ui::Host& inner) : inner_(inner) {}
    ui::Frame start() override { return inner_.start(); }
    std::optional<ui::Frame> handle(ui::BackendEvent event) override {
        const auto from = Clock::now();
        const bool tick = std::holds_alternative<ui::TimerTicked>(event);
        const auto* edit = std::get_if<ui::InputEdited>(&event);
        const qsizetype length = edit ? QString::fromStdString(edit->text).size() : 0;
        auto frame = inner_.handle(std::move(event));
        if (tick) ticks.push_back(from);
        if (edit) edits.push_back({Clock::now(), length});
        return frame;
    }

    struct Edit {
        Clock::time_point at;
        qsizetype length;
    };
    std::vector<Clock::time_point> ticks;
    std::vector<Edit> edits;

private:
    ui::Host& inner_;
};

// Presses keys on the composer from a thread of its own, at set moments, as
// the window system hands them over whatever the window's thread does.
class Typist {
public:
    // The keyboard device is made on the window's thread: Qt makes it a child of the application.
    explicit Typist(QLineEdit* target) : target_(target), keyboard_(QInputDevice::primaryKeyboard()) {}
    ~Typist() {
        if (thread_.joinable()) thread_.join();
    }

    void type(Clock::time_point start) {
        if (thread_.joinable()) thread_.join();
        done_ = false;
        thread_ = std::thread([this, start] {
            const auto schedule = key_schedule();
            for (std::size_t i = 0; i < keys; ++i) {
                std::this_thread::sleep_until(start + schedule[i]);
                const int key = Qt::Key_A + static_cast<int>(i % 26);
                const QString letter(QChar(static_cast<char16_t>('a' + i % 26)));
                pressed_[i] = Clock::now();
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QCoreApplication::postEvent(
                        target_, new QKeyEvent(type, key, Qt::NoModifier, 0, 0, 0, letter, false, 1, keyboard_));
                }
            }
            done_.store(true, std::memory_order_release);
        });
    }

    [[nodiscard]] bool done() const { return done_.load(std::memory_order_acquire); }
    // Read only once done() said so.
    [[nodiscard]] const std::array<Clock::time_point, keys>& pressed() const { return pressed_; }

private:
    QLineEdit* target_;
    const QInputDevice* keyboard_;
    std::array<Clock::time_point, keys> pressed_{};
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

// Notes each paint of the composer with the length of the text it shows, as
// the paint starts (drawing one line takes microseconds).
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QLineEdit* edit) : edit_(edit) { edit_->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::Paint) paints.push_back({Clock::now(), edit_->text().size()});
        return false;
    }

    std::vector<WatchedHost::Edit> paints;

private:
    QLineEdit* edit_;
};

// What one phase of typing showed, key by key.
struct Phase {
    std::array<double, keys> to_screen{};
    // The key came while a tick held the window's thread: from the start of
    // its work to the end of the paint that showed it.
    std::array<bool, keys> during_tick{};
    // Drawn only after the update of a tick that began once the key was handled.
    std::array<bool, keys> behind_tick{};
    std::size_t counted = 0;
    bool complete = false;
};

// `base`: the composer's length before the first key; keys pressed from
// `until` on are left out.
Phase measure(const Typist& typist, const PaintWatch& watch, const WatchedHost& host, const TimedApplication& loop,
              qsizetype base, Clock::time_point until) {
    // A tick holds the thread from the start of the event that ran its
    // update to the end of the paint after it.
    struct Tick {
        Span busy;
        Clock::time_point update;
    };
    std::vector<Tick> ticks;
    for (const Clock::time_point update : host.ticks) {
        const auto work = std::find_if(loop.deliveries.begin(), loop.deliveries.end(),
                                       [&](const Span& d) { return d.from <= update && update <= d.to; });
        if (work == loop.deliveries.end()) continue;
        const auto paint = std::find_if(work + 1, loop.deliveries.end(), [](const Span& d) { return d.paint; });
        ticks.push_back({{work->from, paint == loop.deliveries.end() ? work->to : paint->to}, update});
    }
    Phase phase;
    phase.complete = true;
    for (std::size_t i = 0; i < keys; ++i) {
        const Clock::time_point pressed = typist.pressed()[i];
        if (pressed >= until) break;
        const qsizetype length = base + static_cast<qsizetype>(i) + 1;
        const auto first_after = [&](const std::vector<WatchedHost::Edit>& seen) {
            return std::find_if(seen.begin(), seen.end(),
                                [&](const WatchedHost::Edit& e) { return e.at >= pressed && e.length >= length; });
        };
        const auto shown = first_after(watch.paints);
        const auto handled = first_after(host.edits);
        if (shown == watch.paints.end() || handled == host.edits.end()) {
            phase.complete = false;
            return phase;
        }
        phase.to_screen[i] = ms_between(pressed, shown->at);
        for (const Tick& tick : ticks) {
            phase.during_tick[i] = phase.during_tick[i] || (tick.busy.from <= pressed && pressed <= tick.busy.to);
            phase.behind_tick[i] = phase.behind_tick[i] || (tick.update > handled->at && tick.update < shown->at);
        }
        ++phase.counted;
    }
    return phase;
}

struct RunFigures {
    Phase idle;
    Phase flood;
};

RunFigures run_client(std::uint16_t port, int go_fd) {
    velorin::test::TempFolder folder;
    bench::write_flood_config(folder.path() / "velorinirc.toml", "velorin", port);

    int argc = 1;
    char name[] = "input_latency_bench";
    char* argv[] = {name, nullptr};
    TimedApplication loop(argc, argv);
    ui::Program<gui::AppState, UiMessage> program(
        gui::make_application(folder.path() / "velorinirc-ui.toml", folder.path() / "velorinirc.toml"));
    WatchedHost host(program);
    ui::qt::Window window(host, gui::make_application({}, {}).window);
    window.start();
    window.show();
    QApplication::processEvents();
    press_connect(window, *program.state());

    RunFigures figures;
    enum class Step { SettingUp, FloodTyping, Settling, IdleTyping } step = Step::SettingUp;
    QLineEdit* edit = nullptr;
    std::unique_ptr<PaintWatch> watch;
    std::unique_ptr<Typist> typist;
    qsizetype base = 0;
    Clock::time_point flood_over = Clock::time_point::max();
    QElapsedTimer step_clock;
    step_clock.start();
    const auto all_shown = [&] {
        return typist->done() && !watch->paints.empty() &&
               watch->paints.back().length >= base + static_cast<qsizetype>(keys);
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const gui::AppState& state = *program.state();
        switch (step) {
            case Step::SettingUp: {
                if (state.snapshot.channels.size() != flood_channels || step_clock.elapsed() < 1500) return;
                edit = composer_edit(state, &window);
                if (!edit) {
                    std::fprintf(stderr, "no composer\n");
                    std::abort();
                }
                edit->setFocus();
                watch = std::make_unique<PaintWatch>(edit);
                typist = std::make_unique<Typist>(edit);
                base = edit->text().size();
                const char go = 1;
                if (::write(go_fd, &go, 1) != 1) std::abort();
                typist->type(Clock::now() + flood_typing_delay);
                step = Step::FloodTyping;
                step_clock.restart();
                return;
            }
            case Step::FloodTyping:
                if (flood_over == Clock::time_point::max() && flood_shown(state)) flood_over = Clock::now();
                if ((!all_shown() || flood_over == Clock::time_point::max()) && step_clock.elapsed() < 60000) return;
                figures.flood = measure(*typist, *watch, host, loop, base, flood_over);
                step = Step::Settling;
                step_clock.restart();
                return;
            case Step::Settling:
                // A quiet second after the flood.
                if (step_clock.elapsed() < 1000) return;
                watch->paints.clear();
                base = edit->text().size();
                typist->type(Clock::now());
                step = Step::IdleTyping;
                step_clock.restart();
                return;
            case Step::IdleTyping:
                if (!all_shown() && step_clock.elapsed() < 60000) return;
                figures.idle = measure(*typist, *watch, host, loop, base, Clock::time_point::max());
                probe.stop();
                QApplication::quit();
                return;
        }
    });
    probe.start(5);
    QTimer::singleShot(180000, [] { QApplication::quit(); });
    QApplication::exec();
    typist.reset();
    return figures;
}

[[noreturn]] void run_once(int out) {
    const auto& certificates = velorin::test::test_certificates();
    const bench::Listener listening = bench::listen_on_loopback();
    const int listener = listening.fd;
    // The client says when to flood.
    int go[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, go) != 0) _exit(1);
    const pid_t server = ::fork();
    if (server == 0) {
        // The parent waits for this run's figures until every writer has gone.
        ::close(out);
        ::close(go[1]);
        serve(listener, certificates.server, go[0]);
    }
    ::close(go[0]);
    ::close(listener);
    const RunFigures figures = run_client(listening.port, go[1]);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    const bool written = ::write(out, &figures, sizeof figures) == sizeof figures;
    // The worker may still be blocked in a read: end without running destructors.
    std::_Exit(written ? 0 : 1);
}

// A phase's keys over all runs.
struct Pooled {
    std::vector<double> to_screen;
    // Of those, the keys that came while no tick held the window's thread, and the others.
    std::vector<double> clear_of_ticks;
    std::vector<double> during_tick;
    std::size_t behind_tick = 0;

    void add(const Phase& phase) {
        for (std::size_t i = 0; i < phase.counted; ++i) {
            to_screen.push_back(phase.to_screen[i]);
            (phase.during_tick[i] ? during_tick : clear_of_ticks).push_back(phase.to_screen[i]);
            if (phase.behind_tick[i]) ++behind_tick;
        }
    }
};

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

// With an argument: the number of runs (each a process of its own).
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    (void)velorin::test::test_certificates();
    velorin::test::trust_test_ca();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : runs;
    std::printf("%zu keys 8 to 40 ms apart in the composer, idle and during 100,000 lines over %d channels\n", keys,
                flood_channels);
    std::fflush(stdout);
    Pooled idle;
    Pooled flood;
    bool complete = true;
    for (int run = 0; run < count; ++run) {
        int ends[2];
        if (::pipe(ends) != 0) return 2;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            run_once(ends[1]);
        }
        ::close(ends[1]);
        RunFigures figures;
        const bool read = ::read(ends[0], &figures, sizeof figures) == sizeof figures;
        ::close(ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !figures.idle.complete ||
            !figures.flood.complete) {
            std::printf("  run %d failed: not every character was shown\n", run + 1);
            complete = false;
            continue;
        }
        idle.add(figures.idle);
        flood.add(figures.flood);
    }
    if (idle.to_screen.empty() || flood.to_screen.empty()) return 1;

    bool ok = complete;
    std::printf("  (%zu keys idle, %zu during the flood, over %d runs)\n", idle.to_screen.size(),
                flood.to_screen.size(), count);
    std::printf("  %-44s %10s %10s\n", "key press to the paint that shows it", "idle", "flood");
    const auto row = [&](const char* what, double idle_ms, double flood_ms, const char* target, bool pass) {
        std::printf("  %-44s %7.1f ms %7.1f ms   %s%s\n", what, idle_ms, flood_ms, target,
                    pass ? "" : "   <-- over target");
        ok = ok && pass;
    };
    const double idle_median = quantile(idle.to_screen, 0.5);
    const double flood_median = quantile(flood.to_screen, 0.5);
    row("  median", idle_median, flood_median, "(target: <= idle + 2 ms)", flood_median <= idle_median + 2);
    const double idle_p90 = quantile(idle.to_screen, 0.9);
    row("  90th percentile", idle_p90, quantile(flood.to_screen, 0.9), "", true);
    row("  worst", quantile(idle.to_screen, 1), quantile(flood.to_screen, 1), "", true);
    // A key that comes while a tick works or draws waits for it; any other is
    // drawn as fast as when the client is idle.
    const double clear_p90 = quantile(flood.clear_of_ticks, 0.9);
    row("  90th percentile, keys clear of the ticks", idle_p90, clear_p90, "(target: <= idle x 1.25 + 2 ms)",
        clear_p90 <= idle_p90 * 1.25 + 2);
    std::printf("  %-44s %10s %7zu      (target: none)%s\n", "keys drawn after a tick begun after them", "",
                flood.behind_tick, flood.behind_tick == 0 ? "" : "   <-- over target");
    std::printf("  %-44s %10s %7zu      waited up to %.1f ms\n", "keys that came while a tick worked or drew", "",
                flood.during_tick.size(), quantile(flood.during_tick, 1));
    ok = ok && flood.behind_tick == 0;
    std::printf(ok ? "every target met\n" : "some targets missed\n");
    return ok ? 0 : 1;
}
