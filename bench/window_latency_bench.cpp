// How soon the window shows what happens, and what it costs at rest: the real
// connection worker against a local TLS server in another process, the real
// tick, view and offscreen window.
//
// - A line arriving on a quiet link, from the server's write to the first
//   paint of its text; and the second line of a burst, 50 ms after the first.
// - The user's own line, from Enter in the composer to the first paint of
//   its text, which waits for the server's copy (echo-message).
// - The settings dialog, from the click on its button to the end of the paint
//   that shows it.
// - After 100,000 lines over 50 channels, with the composer focused: the CPU
//   of the ten quiet seconds after it, the cursor blinking, and of ten at
//   rest, once the user has been away long enough for the cursor to rest;
//   and what was painted in each.
#include "bin/gui/app_state.hpp"
#include "bin/gui/application.hpp"
#include "bin/gui/translations.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/layout.hpp"
#include "flood_client.hpp"
#include "support/test_certificates.hpp"
#include "ui/application.hpp"
#include "ui/element.hpp"
#include "ui/qt/cursor_rest.hpp"
#include "ui/qt/text.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace gui = velorin::gui;
namespace ui = velorin::ui;
namespace bench = velorin::bench;
using bench::composer_edit;
using bench::composer_handler;
using bench::press_connect;
using bench::read_until;
using bench::channel_name;
using bench::flood_bytes;
using bench::flood_channels;
using bench::flood_lines;
using bench::write_all;
using gui::UiMessage;
using Clock = std::chrono::steady_clock;

// Twenty probes of each kind. Written and ProbeFigures hold fixed arrays of this size.
constexpr int probes = 20;
// The server waits this long before each lone line and each burst, so the client is at rest when
// the line comes.
constexpr auto quiet_gap = std::chrono::milliseconds(400);
constexpr auto burst_gap = std::chrono::milliseconds(50);
// The settings dialog is opened and closed this many times.
constexpr int dialog_openings = 15;
// The user's own lines, one per pace's cost: what the send queue lets out at
// once, so the figure is the window's and not the pace's.
constexpr int own_lines = 10;
// The pause between typing each own line and pressing Enter, so the own lines are spread out in
// time.
constexpr auto typing_gap = std::chrono::milliseconds(2100);

// Each latency target is compared with the 90th percentile of its row in main. The CPU target
// applies only to the at-rest period.
constexpr double idle_line_target_ms = 20;
constexpr double burst_line_target_ms = 50;
constexpr double own_line_target_ms = 50;
constexpr double dialog_target_ms = 50;
constexpr double idle_cpu_target_percent = 0.1;

// CLOCK_MONOTONIC, which both processes read alike.
long long now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Both servers send the welcome, ISUPPORT, a join of #bench with its names and 40 earlier lines.
// The flood server also joins every flood channel, so that client ends with flood_channels + 1
// channels, which run_idle waits for.
std::string setup_lines(bool flood_channels_too) {
    std::string out = ":srv 001 velorin :Welcome to the bench\r\n"
                      ":srv 005 velorin PREFIX=(ov)@+ CHANTYPES=# :are supported\r\n"
                      ":velorin!u@bench.test JOIN #bench\r\n"
                      ":srv 353 velorin = #bench :velorin @op +voice alice bob carol\r\n"
                      ":srv 366 velorin #bench :End of /NAMES list.\r\n";
    // Forty earlier lines give #bench history before any probe comes.
    for (int i = 0; i < 40; ++i) out += ":alice!u@bench.test PRIVMSG #bench :earlier line " + std::to_string(i) + "\r\n";
    if (flood_channels_too) {
        for (int c = 0; c < flood_channels; ++c) {
            out += ":velorin!u@bench.test JOIN " + channel_name(c) + "\r\n";
            out += ":srv 353 velorin = " + channel_name(c) + " :velorin @op alice bob\r\n";
            out += ":srv 366 velorin " + channel_name(c) + " :End of /NAMES list.\r\n";
        }
    }
    return out;
}

// Every probe text contains " probe ", which the first paint hook filters on, and each is made
// unique by its index.
std::string lone(int i) { return "lone probe " + std::to_string(i); }
std::string burst_first(int i) { return "burst probe " + std::to_string(i) + " first"; }
std::string burst_second(int i) { return "burst probe " + std::to_string(i) + " second"; }
std::string own(int i) { return "own probe " + std::to_string(i); }

// ---- the server, in a child process ----

struct Written {
    // These hold the server's now_ns when each lone line and each burst's second line was written.
    // The struct goes through the socket pair as raw bytes, so it must stay plain data.
    long long lone[probes];
    long long second[probes];
};

// With `echo` the client is offered echo-message and takes it.
SSL* accept_registering(int listener, const velorin::test::KeyPair& identity, bool echo = false) {
    std::string seen;
    SSL* ssl = bench::accept_client(listener, identity, seen);
    if (echo) {
        // The negotiation is written and read in strict order, and any failure ends the server
        // with code 2.
        if (!write_all(ssl, ":srv CAP * LS :echo-message\r\n") || !read_until(ssl, seen, "CAP REQ :echo-message\r\n") ||
            !write_all(ssl, ":srv CAP velorin ACK :echo-message\r\n") || !read_until(ssl, seen, "CAP END\r\n")) {
            _exit(2);
        }
    }
    return ssl;
}

// Blocks the server until the client writes one byte on the socket pair. A short read or a closed
// end exits with code 4.
void wait_go(int go_fd) {
    char go = 0;
    if (::read(go_fd, &go, 1) != 1) _exit(4);
}

// Sends every message of the user's back as the server's copy, as
// echo-message has it, until the client goes.
[[noreturn]] void echo_messages(SSL* ssl) {
    const std::string request = "PRIVMSG #bench :";
    std::string seen;
    char buffer[4096];
    for (;;) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0) _exit(0);
        seen.append(buffer, static_cast<std::size_t>(got));
        // Only complete lines are handled. A partial line stays in seen until the rest of it
        // arrives.
        for (std::size_t end = seen.find("\r\n"); end != std::string::npos; end = seen.find("\r\n")) {
            const std::string line = seen.substr(0, end);
            seen.erase(0, end + 2);
            // Only messages to #bench are echoed, prefixed with the user's mask. Any other line is
            // read and dropped.
            if (line.starts_with(request) && !write_all(ssl, ":velorin!u@bench.test " + line + "\r\n")) _exit(0);
        }
    }
}

// Reads and discards everything until the connection fails or closes, then exits the process with
// code 0.
[[noreturn]] void drain(SSL* ssl) {
    char buffer[4096];
    while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
    }
    _exit(0);
}

// The quiet lines, then the bursts, each line timed as it leaves; the times
// go back to the client, and what the user writes then comes back as the
// server's copy.
[[noreturn]] void serve_probes(int listener, const velorin::test::KeyPair& identity, int go_fd) {
    // Only the probe run asks for echo-message, since only it sends the user's own lines.
    SSL* ssl = accept_registering(listener, identity, true);
    if (!write_all(ssl, setup_lines(false))) _exit(3);
    // Waits until run_probes has installed its paint hook, so no probe is written before its paint
    // can be seen.
    wait_go(go_fd);
    Written written{};
    const auto send = [&](const std::string& text) {
        if (!write_all(ssl, ":alice!u@bench.test PRIVMSG #bench :" + text + "\r\n")) _exit(5);
        // The time is taken once write_all has returned, on the same monotonic clock the client
        // reads.
        return now_ns();
    };
    for (int i = 0; i < probes; ++i) {
        std::this_thread::sleep_for(quiet_gap);
        written.lone[i] = send(lone(i));
    }
    // Each burst is a first line and, 50 ms later, a second line. Only the second is timed.
    for (int i = 0; i < probes; ++i) {
        std::this_thread::sleep_for(quiet_gap);
        send(burst_first(i));
        std::this_thread::sleep_for(burst_gap);
        written.second[i] = send(burst_second(i));
    }
    // A last pause, then the times are written back on the same socket the go byte came on. The
    // client polls that socket for them.
    std::this_thread::sleep_for(quiet_gap);
    if (::write(go_fd, &written, sizeof written) != sizeof written) _exit(6);
    echo_messages(ssl);
}

[[noreturn]] void serve_flood(int listener, const velorin::test::KeyPair& identity, int go_fd) {
    SSL* ssl = accept_registering(listener, identity);
    if (!write_all(ssl, setup_lines(true))) _exit(3);
    // The flood is built before the go byte, so building it is not part of the client's wait.
    const std::string flood = flood_bytes();
    wait_go(go_fd);
    if (!write_all(ssl, flood)) _exit(5);
    // Keeps reading whatever the client sends until it goes.
    drain(ssl);
}

// ---- the client ----

// Hands every event's end to a hook, for the paints that show what a probe waits for.
class WatchedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    // The paint hook runs before the widget handles the paint. The update hook runs after an
    // UpdateRequest has been fully handled.
    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint && on_paint) on_paint(receiver, static_cast<QPaintEvent*>(event));
        const bool done = QApplication::notify(receiver, event);
        if (type == QEvent::UpdateRequest && on_update_done) on_update_done(receiver);
        return done;
    }

    // An empty function is skipped. The measuring code sets and clears these around each
    // measurement.
    std::function<void(QObject*, QPaintEvent*)> on_paint;
    std::function<void(QObject*)> on_update_done;

};

struct Client {
    velorin::test::TempFolder folder;
    ui::Program<gui::AppState, UiMessage> program;
    ui::qt::Window window;

    // Both config paths point into a fresh temporary folder. The connect button is pressed at the
    // end of construction, so callers only wait for channels.
    explicit Client(std::uint16_t port, std::vector<std::string> capabilities = {})
        : program(gui::make_application(folder.path() / "velorinirc-ui.toml", folder.path() / "velorinirc.toml")),
          window(program, gui::make_application({}, {}).window) {
        // Read when the window starts the program.
        bench::write_flood_config(folder.path() / "velorinirc.toml", "velorin", port, std::move(capabilities));
        window.start();
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        press_connect(window, *program.state());
    }

    const gui::AppState& state() const { return *program.state(); }

    // Runs the loop until `done` holds (checked every 5 ms) or the time is up.
    bool wait_for(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            // Events are processed for at most 5 ms per pass, followed by a short sleep. A
            // condition that already holds on entry returns true without running the loop.
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // Runs the loop for a while, sleeping in it as an idle program does.
    void run_for(int ms) {
        // A real event loop, quit by a timer, so the thread sleeps in Qt's wait as an idle program
        // does. wait_for, by contrast, polls.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// Returns the first visible button holding a text view with exactly that label, or nullptr when
// there is none.
ui::qt::ButtonView* button_labelled(QWidget* window, const QString& label) {
    for (auto* button : window->findChildren<ui::qt::ButtonView*>()) {
        if (!button->isVisible()) continue;
        for (auto* text : button->findChildren<ui::qt::TextView*>()) {
            if (text->text() == label) return button;
        }
    }
    return nullptr;
}

void click(QWidget* widget) {
    // Press and release at the widget's centre are posted rather than sent, so they pass through
    // the event loop inside the measured time.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Filled in the child and copied through a pipe as raw bytes, so the struct holds only plain
// members.
struct ProbeFigures {
    double lone_ms[probes];
    double second_ms[probes];
    double own_ms[own_lines];
    double dialog_ms[dialog_openings];
    // Set only once every measurement succeeded. When it is false, main prints no rows.
    bool complete = false;
};

ProbeFigures run_probes(WatchedApplication& app, std::uint16_t port, int go_fd) {
    Client client(port, {"echo-message"});
    ProbeFigures figures{};
    // Waits up to 20 s for #bench to be the only channel, then lets a second pass.
    if (!client.wait_for([&] { return client.state().snapshot.channels.size() == 1; }, 20000)) return figures;
    client.run_for(1000);
    // Paints of probes in a buffer that is not shown would never come, so the run stops if #bench
    // is not the active buffer.
    if (!client.state().active_buffer || client.state().active_buffer->name != "#bench") {
        std::fprintf(stderr, "#bench is not the shown buffer\n");
        return figures;
    }

    std::map<std::string, long long> painted;
    app.on_paint = [&](QObject* receiver, QPaintEvent*) {
        auto* text = qobject_cast<ui::qt::TextView*>(receiver);
        if (!text) return;
        const std::string content = text->text().toStdString();
        // Only the first paint of each text is kept. Later repaints of the same row leave its time
        // unchanged.
        if (content.find(" probe ") != std::string::npos && !painted.contains(content)) painted[content] = now_ns();
    };
    // The go byte lets the server start the probes. Its times come back later on the same socket.
    const char go = 1;
    if (::write(go_fd, &go, 1) != 1) std::abort();
    Written written{};
    bool have_times = false;
    client.wait_for(
        [&] {
            if (!have_times) {
                pollfd p{go_fd, POLLIN, 0};
                // A non-blocking check. The Written record counts only when it is read whole.
                if (::poll(&p, 1, 0) == 1) have_times = ::read(go_fd, &written, sizeof written) == sizeof written;
            }
            // The last burst's second line is the last probe written, so the wait ends once both
            // the times and its paint are in.
            return have_times && painted.contains(burst_second(probes - 1));
        },
        60000);
    app.on_paint = {};
    bool complete = have_times;
    for (int i = 0; i < probes; ++i) {
        const auto shown = [&](const std::string& text, long long at) {
            const auto found = painted.find(text);
            if (found == painted.end()) {
                complete = false;
                // A probe that was never painted gets 1e9 ms and marks the run incomplete.
                return 1e9;
            }
            // Both ends read the monotonic clock in nanoseconds. For example, 12,400,000 ns apart
            // gives 12.4 ms.
            return static_cast<double>(found->second - at) / 1e6;
        };
        figures.lone_ms[i] = shown(lone(i), written.lone[i]);
        figures.second_ms[i] = shown(burst_second(i), written.second[i]);
    }

    // The user's own line: typed in the composer, Enter pressed, drawn when
    // the server's copy comes back.
    QLineEdit* edit = composer_edit(client.state(), &client.window);
    const std::uint32_t composer = composer_handler(client.state());
    // Without the composer's line edit or its handler, the own lines cannot be typed, and the rest
    // of the run is skipped.
    if (!edit || composer == ui::kNoHandler) complete = false;
    if (complete) {
        edit->setFocus();
        // The earlier probe paints are cleared, and the new hook keeps only texts starting with
        // "own probe ".
        painted.clear();
        app.on_paint = [&](QObject* receiver, QPaintEvent*) {
            auto* text = qobject_cast<ui::qt::TextView*>(receiver);
            if (!text) return;
            const std::string content = text->text().toStdString();
            if (content.starts_with("own probe ") && !painted.contains(content)) painted[content] = now_ns();
        };
    }
    for (int i = 0; i < own_lines && complete; ++i) {
        // The text is set through the program's own edit message, as typing would set it.
        client.window.deliver(ui::InputEdited{composer, own(i)});
        client.run_for(static_cast<int>(typing_gap.count()));
        // Timing starts after the typing pause, so only the time from Enter to paint counts.
        const long long entered = now_ns();
        // Return is posted to the line edit itself, so it goes through the widget's own key
        // handling.
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r"));
        // Allows up to 5 s for the server's copy to be painted. A miss gives 1e9 and ends the
        // loop.
        if (!client.wait_for([&] { return painted.contains(own(i)); }, 5000)) complete = false;
        figures.own_ms[i] = complete ? static_cast<double>(painted[own(i)] - entered) / 1e6 : 1e9;
    }
    app.on_paint = {};

    // The settings dialog, opened by a click on its button and closed again.
    const QString settings = QString::fromUtf8(std::string(gui::translate(client.state().ui.language,
                                                                           gui::TextKey::Settings)));
    for (int i = 0; i < dialog_openings && complete; ++i) {
        ui::qt::ButtonView* button = button_labelled(&client.window, settings);
        if (!button) {
            std::fprintf(stderr, "no settings button\n");
            complete = false;
            break;
        }
        long long drawn = 0;
        // Installed just before the click. drawn takes the time of the first finished window
        // update after settings_open holds.
        app.on_update_done = [&](QObject* receiver) {
            if (receiver == &client.window && client.state().settings_open && drawn == 0) drawn = now_ns();
        };
        const long long clicked = now_ns();
        click(button);
        if (!client.wait_for([&] { return drawn != 0; }, 5000)) complete = false;
        app.on_update_done = {};
        figures.dialog_ms[i] = static_cast<double>(drawn - clicked) / 1e6;
        // Closed as the user would: its close message, then a quiet moment.
        const ui::Element<UiMessage> tree = gui::view(client.state());
        // The button whose press message is CloseSettings is found in a fresh view and pressed by
        // its handler, not by a mouse click.
        for (const ui::Node* node : ui::find_all(tree.node(), ui::NodeKind::Button)) {
            const ui::Handler<UiMessage>* h = tree.handler(*node);
            if (h && h->press && *h->press == UiMessage(UiMessage::CloseSettings{})) {
                client.window.deliver(ui::ButtonPressed{node->handler});
                break;
            }
        }
        // If the dialog were still open, the next click would not open it anew, so the run is
        // marked incomplete.
        if (client.state().settings_open) complete = false;
        // A 200 ms rest before the next opening.
        client.run_for(200);
    }
    figures.complete = complete;
    return figures;
}

// Ten quiet seconds: the CPU they cost and what was painted in them.
struct QuietFigures {
    // Percent of one core over the 10 s. For example, 0.005 s of CPU gives 0.05 %.
    double cpu_percent = 0;
    double window_percent = 0;
    int composer_paints = 0;
    // Every paint event seen in the ten seconds, split by whether it went to the composer.
    int other_paints = 0;
    // Pixels repainted, and the largest single paint.
    double painted_pixels = 0;
    double largest_paint = 0;
};

struct IdleFigures {
    // Right after the flood, the cursor blinking; then once the user has
    // been away long enough for it to rest.
    QuietFigures after_flood;
    QuietFigures at_rest;
    bool focused = false;
    bool complete = false;
};

// CPU seconds of the window's thread (the caller's).
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts every paint, not only those of text views. The hook is cleared again before returning.
QuietFigures measure_quiet(WatchedApplication& app, Client& client, QLineEdit* edit) {
    QuietFigures figures;
    app.on_paint = [&](QObject* receiver, QPaintEvent* event) {
        (receiver == edit ? figures.composer_paints : figures.other_paints) += 1;
        const QRect r = event->rect();
        const double pixels = static_cast<double>(r.width()) * r.height();
        figures.painted_pixels += pixels;
        figures.largest_paint = std::max(figures.largest_paint, pixels);
    };
    const double start = process_cpu_seconds();
    const double window_start = thread_cpu_seconds();
    client.run_for(10000);
    // CPU seconds are divided by the 10 s of run_for and multiplied by 100, so 0.012 s reads as
    // 0.12 %.
    figures.cpu_percent = (process_cpu_seconds() - start) / 10.0 * 100.0;
    figures.window_percent = (thread_cpu_seconds() - window_start) / 10.0 * 100.0;
    app.on_paint = {};
    return figures;
}

// Waits for every flood channel plus #bench, focuses the composer and lets the flood in. It then
// measures once right after the flood and once after the cursor rests.
IdleFigures run_idle(WatchedApplication& app, std::uint16_t port, int go_fd) {
    Client client(port);
    IdleFigures figures;
    if (!client.wait_for([&] { return client.state().snapshot.channels.size() == flood_channels + 1; }, 20000)) {
        return figures;
    }
    client.run_for(1000);
    QLineEdit* edit = composer_edit(client.state(), &client.window);
    if (!edit) return figures;
    edit->setFocus();
    // The user's last input: the cursor rests a while after it.
    const auto focused_at = Clock::now();
    const char go = 1;
    if (::write(go_fd, &go, 1) != 1) std::abort();
    const auto shown = [&] {
        std::uint64_t total = 0;
        for (const auto& channel : client.state().snapshot.channels) total += channel.total_lines;
        // Sums total_lines over all channels. The wait ends once the sum reaches flood_lines.
        return total >= flood_lines;
    };
    if (!client.wait_for(shown, 120000)) return figures;
    client.run_for(1000);
    figures.focused = edit->hasFocus();
    figures.after_flood = measure_quiet(app, client, edit);
    // The time left until the cursor rests, counted from the moment of focus rather than from the
    // end of the flood.
    const auto away = ui::qt::CursorRest::default_after - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                             Clock::now() - focused_at);
    // When no time is left, the cursor already rests, and the second measurement starts at once.
    // Otherwise one more second is added for margin.
    if (away.count() > 0) client.run_for(static_cast<int>(away.count()) + 1000);
    figures.at_rest = measure_quiet(app, client, edit);
    // The composer must have kept the focus through both measurements.
    figures.focused = figures.focused && edit->hasFocus();
    figures.complete = true;
    return figures;
}

// Forks a child, which forks again for the server, so server and client each run in a process of
// their own. The client's figures return to the parent as raw bytes through the pipe.
template <class Figures>
Figures run_apart(void (*serve)(int, const velorin::test::KeyPair&, int),
                  Figures (*run)(WatchedApplication&, std::uint16_t, int)) {
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    const pid_t child = ::fork();
    // Only the child creates Qt objects, so each run starts from a fresh QApplication.
    if (child == 0) {
        ::close(ends[0]);
        const auto& certificates = velorin::test::test_certificates();
        const bench::Listener listening = bench::listen_on_loopback();
        int go[2];
        // The socket pair carries the go byte one way and the Written times the other.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, go) != 0) _exit(1);
        const pid_t server = ::fork();
        if (server == 0) {
            ::close(ends[1]);
            ::close(go[1]);
            // serve never returns; each server function ends in _exit.
            serve(listening.fd, certificates.server, go[0]);
        }
        ::close(go[0]);
        ::close(listening.fd);
        int argc = 1;
        char name[] = "window_latency_bench";
        char* argv[] = {name, nullptr};
        Figures figures;
        {
            WatchedApplication app(argc, argv);
            // Runs the client side against the port of the listener created before the server
            // fork.
            figures = run(app, listening.port, go[1]);
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
            const bool written = ::write(ends[1], &figures, sizeof figures) == sizeof figures;
            // The worker may still be blocked in a read: end without running destructors.
            std::_Exit(written ? 0 : 1);
        }
    }
    ::close(ends[1]);
    Figures figures{};
    // A short read, for example when the child died, yields a zeroed record whose complete is
    // false.
    if (::read(ends[0], &figures, sizeof figures) != sizeof figures) figures = Figures{};
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return figures;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main() {
    // The certificates are made and the test CA trusted in the parent, before any fork.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    (void)velorin::test::test_certificates();
    velorin::test::trust_test_ca();
    bool ok = true;
    // Prints the median, 90th percentile and worst of one kind of figure. A 90th above its target
    // fails the whole run.
    const auto row = [&](const char* what, const std::vector<double>& values, double target) {
        const double p90 = quantile(values, 0.9);
        const bool pass = p90 <= target;
        std::printf("  %-40s median %6.1f ms, 90th %6.1f ms, worst %6.1f ms   (target: 90th <= %.0f ms)%s\n", what,
                    quantile(values, 0.5), p90, quantile(values, 1), target, pass ? "" : "   <-- over target");
        ok = ok && pass;
    };

    std::printf("Lines drawn (%d of each kind), the user's own sent (%d), the settings dialog opened (%d)\n", probes,
                own_lines, dialog_openings);
    std::fflush(stdout);
    const ProbeFigures probe = run_apart(&serve_probes, &run_probes);
    if (!probe.complete) {
        std::printf("  the run failed: not every probe was drawn\n");
        ok = false;
    } else {
        // The fixed arrays become vectors through pointer ranges of their lengths.
        row("a line on a quiet link, write to paint", {probe.lone_ms, probe.lone_ms + probes}, idle_line_target_ms);
        row("second line of a burst 50 ms apart", {probe.second_ms, probe.second_ms + probes}, burst_line_target_ms);
        row("the user's own line, Enter to drawn", {probe.own_ms, probe.own_ms + own_lines}, own_line_target_ms);
        row("settings dialog, click to drawn", {probe.dialog_ms, probe.dialog_ms + dialog_openings}, dialog_target_ms);
    }

    std::printf("After %d lines over %d channels, the composer focused\n", flood_lines,
                flood_channels);
    std::fflush(stdout);
    const IdleFigures idle = run_apart(&serve_flood, &run_idle);
    // A zeroed record has complete false, so a child that reported nothing shows as the flood not
    // being shown.
    if (!idle.complete || !idle.focused) {
        std::printf("  the run failed: %s\n", idle.complete ? "the composer lost the focus" : "the flood was not shown");
        ok = false;
    } else {
        const auto show = [](const char* when, const QuietFigures& f, const char* target) {
            std::printf("  %s\n", when);
            std::printf("  %-40s %.3f %% of a core%s\n", "  CPU of the whole process", f.cpu_percent, target);
            std::printf("  %-40s %.3f %% of a core\n", "    of which the window's thread", f.window_percent);
            std::printf("  %-40s %d of the composer, %d of other widgets\n", "  paints", f.composer_paints,
                        f.other_paints);
            std::printf("  %-40s %.0f px in all, the largest %.0f px\n", "  area painted", f.painted_pixels,
                        f.largest_paint);
        };
        show("the ten seconds after it, the cursor blinking until it rests", idle.after_flood, "");
        // Only the at-rest CPU has a target. The blinking period is printed for comparison.
        const bool pass = idle.at_rest.cpu_percent < idle_cpu_target_percent;
        char target[64];
        std::snprintf(target, sizeof target, "   (target < %.1f %%)%s", idle_cpu_target_percent,
                      pass ? "" : "   <-- over target");
        show("ten seconds at rest, the user away for longer than the cursor blinks", idle.at_rest, target);
        ok = ok && pass;
    }
    std::printf(ok ? "every target met\n" : "some targets missed\n");
    // Exits 0 when every target was met and 1 otherwise.
    return ok ? 0 : 1;
}
