// The whole client under a flood: the real connection worker against a local
// TLS server in another process, the real 200 ms tick, view and offscreen
// render. Each scenario runs in a process of its own and prints what the
// client cost (CPU of the whole process, longest main-thread stall, RSS) next
// to the floor: the same lines through parse, map and apply alone.
#include "bin/gui/app_state.hpp"
#include "bin/gui/application.hpp"
#include "bin/gui/views/layout.hpp"
#include "client/events/mapper.hpp"
#include "client/state/client_state.hpp"
#include "client/state/snapshot.hpp"
#include "config/store.hpp"
#include "protocol/parser.hpp"
#include "flood_client.hpp"
#include "support/test_certificates.hpp"
#include "ui/application.hpp"
#include "ui/element.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace gui = velorin::gui;
namespace ui = velorin::ui;
namespace client = velorin::client;
namespace config = velorin::config;
namespace bench = velorin::bench;
using bench::press_connect;
using bench::accept_client;
using bench::read_until;
using bench::write_all;
using gui::UiMessage;

// The nick handed to the client's config; the scenario lines below spell "velorin" out rather than
// reading this constant, so the two must be changed together.
constexpr const char* own_nick = "velorin";

// One flood scenario. run_client polls set_up, then done, against the window's state every 5 ms. A
// target of zero or less means report prints that figure without checking it.
struct Scenario {
    const char* name;
    // What the server sends before the flood (welcome and joins) and the flood itself.
    std::function<std::vector<std::string>()> setup;
    std::function<std::vector<std::string>()> flood;
    // The window has applied all of the setup, and all of the flood.
    std::function<bool(const gui::AppState&)> set_up;
    // If done never becomes true, run_client stops measuring 120 s into the flood and the run
    // counts as not finished.
    std::function<bool(const gui::AppState&)> done;
    // Targets this scenario is held to.
    double max_rss_growth_mb;
    double max_peak_rss_mb;
};

// The whole setup for scenarios whose set_up waits only for the snapshot to hold a nick; the 005
// line declares the @ and + prefixes that the names replies use.
std::vector<std::string> welcome() {
    return {":srv 001 velorin :Welcome to the flood", ":srv 005 velorin PREFIX=(ov)@+ CHANTYPES=# :are supported"};
}

constexpr int flood_channels = 50;
constexpr int flood_lines = 100000;
// Both the number of flood lines and the count that done waits for in the JOIN and private-sender
// scenarios.
constexpr int many = 20000;

std::string channel_name(int i) { return "#channel-" + std::to_string(i); }

// For each of the 50 channels: a JOIN by the client's own nick, a names reply of six members, and
// its end, giving 2 + 50 × 3 = 152 lines. set_up waits until the snapshot holds exactly 50
// channels.
std::vector<std::string> channel_setup() {
    auto lines = welcome();
    for (int c = 0; c < flood_channels; ++c) {
        lines.push_back(":velorin!u@flood.test JOIN " + channel_name(c));
        lines.push_back(":srv 353 velorin = " + channel_name(c) + " :velorin @op +voice alice bob carol");
        lines.push_back(":srv 366 velorin " + channel_name(c) + " :End of /NAMES list.");
    }
    return lines;
}

// Line i goes to channel i % 50 from sender i % 37, so each channel gets 2,000 lines. done sums
// total_lines over the channels and is met at 100,000.
std::vector<std::string> channel_flood() {
    std::vector<std::string> lines;
    lines.reserve(flood_lines);
    for (int i = 0; i < flood_lines; ++i) {
        lines.push_back(":talker" + std::to_string(i % 37) + "!u@flood.test PRIVMSG " + channel_name(i % flood_channels) +
                        " :line " + std::to_string(i) + " of the flood, with a few words as people write them");
    }
    return lines;
}

// Each line is the client's own JOIN to a new channel. With no channels in the setup, done waits
// for the snapshot to hold 20,000 of them.
std::vector<std::string> join_flood() {
    std::vector<std::string> lines;
    for (int i = 0; i < many; ++i) lines.push_back(":velorin!u@flood.test JOIN #joined-" + std::to_string(i));
    return lines;
}

// Every sender is distinct, so done waits for 20,000 private chats in the snapshot.
std::vector<std::string> private_flood() {
    std::vector<std::string> lines;
    for (int i = 0; i < many; ++i) {
        lines.push_back(":sender" + std::to_string(i) + "!u@flood.test PRIVMSG velorin :hello from sender " +
                        std::to_string(i));
    }
    return lines;
}

std::uint64_t lines_in_channels(const gui::AppState& s) {
    std::uint64_t total = 0;
    for (const auto& channel : s.snapshot.channels) total += channel.total_lines;
    return total;
}

// main numbers these from 1 in this order, and the number after the last of them selects the big
// channel.
const Scenario scenarios[] = {
    {"100,000 lines over 50 channels", channel_setup, channel_flood,
     [](const gui::AppState& s) { return s.snapshot.channels.size() == flood_channels; },
     [](const gui::AppState& s) { return lines_in_channels(s) >= flood_lines; }, 40, 0},
    {"20,000 JOINs to different channels", welcome, join_flood,
     [](const gui::AppState& s) { return s.snapshot.nick.has_value(); },
     [](const gui::AppState& s) { return s.snapshot.channels.size() >= many; }, 0, 300},
    {"20,000 private senders", welcome, private_flood,
     [](const gui::AppState& s) { return s.snapshot.nick.has_value(); },
     [](const gui::AppState& s) { return s.snapshot.private_chats.size() >= many; }, 0, 0},
};

// ---- the server, in a child process ----

std::string joined(const std::vector<std::string>& lines) {
    // Each line ends in CRLF and the whole batch becomes one string, so serve sends it in a single
    // write_all.
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// Serves one client: the setup, a pause for the window to settle, the flood,
// then a PING whose answer shows the worker kept up; then it waits for the
// client to leave.
[[noreturn]] void serve(int listener, const velorin::test::KeyPair& identity, const Scenario& scenario, int go_fd) {
    std::string seen;
    SSL* ssl = accept_client(listener, identity, seen);
    // Each failure exits with its own code (3 to 6). The parent ends this process with SIGTERM and
    // does not read its status.
    if (!write_all(ssl, joined(scenario.setup()))) _exit(3);
    // The client says when it has measured its state before the flood.
    char go = 0;
    // Blocks until run_client writes its go byte, which happens only after it has taken its
    // before-flood CPU, RSS and per-thread figures.
    if (::read(go_fd, &go, 1) != 1) _exit(4);
    // Built before the clock starts, so making the strings is not counted in the PONG time.
    const std::string flood = joined(scenario.flood());
    const auto start = std::chrono::steady_clock::now();
    // The PING goes out behind every flood line in the same write, so its PONG shows the client
    // read through the whole flood.
    if (!write_all(ssl, flood + "PING :flood-over\r\n")) _exit(5);
    seen.clear();
    // If no PONG arrives, nothing is written back and the client's pong_ms stays 0.
    if (read_until(ssl, seen, "PONG :flood-over")) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // The client reads the time from here, to report it with the rest.
        const long long answered = ms.count();
        // Sent over the same socketpair the go byte came in on; run_scenario reads it after
        // run_client returns.
        if (::write(go_fd, &answered, sizeof answered) != sizeof answered) _exit(6);
    }
    char buffer[4096];
    // Drains the connection until the client closes it or an error occurs, so the client's writes
    // never block on a full socket.
    while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
    }
    _exit(0);
}

// ---- measuring the client ----

double process_cpu_seconds() {
    // User plus system time of every thread in the process, to the microsecond; this covers the
    // window and the worker together.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread only, so floor_seconds and member_change_ns count their own work
// and nothing else.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of each thread of this process, by thread id (the kernel's
// scheduler statistics, in nanoseconds).
std::vector<std::pair<long, double>> thread_cpu() {
    std::vector<std::pair<long, double>> out;
    // Each entry of /proc/self/task is a thread id. A thread that ends drops out of the list, and
    // its CPU drops out of the window/others split with it.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(entry.path() / "schedstat");
        double ran_ns = 0;
        // The first field of schedstat is the nanoseconds the thread spent on a CPU. An entry that
        // cannot be read is skipped.
        if (schedstat >> ran_ns) out.emplace_back(std::stol(entry.path().filename().string()), ran_ns / 1e9);
    }
    return out;
}

// The second field of statm is resident pages; for example 25,600 pages of 4,096 bytes is 100 MiB.
double rss_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. It is the peak over this
// process's whole life, setup included.
double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The same lines through parse, map and apply on a fresh state, in a process
// of its own that starts as the client's does: with a heap that has yet to
// grow, so that both pay for the memory they first touch.
double floor_seconds_apart(const Scenario& scenario);

// Feeds the setup without timing it, then times only the flood on this thread's CPU clock. There
// is no window, no snapshot and no network, so the figure is the least the client could spend on
// these lines.
double floor_seconds(const Scenario& scenario) {
    const auto setup = scenario.setup();
    const auto flood = scenario.flood();
    client::ClientState state = client::new_client_state();
    const auto feed = [&](const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            // CRLF is appended because the lines are kept without it and parse_line is given them
            // as they come off the wire.
            auto message = velorin::protocol::parse_line(line + "\r\n");
            // Lines that fail to parse are skipped here, in the same way as handle_line.
            if (!message) continue;
            client::apply_event(state, client::map_message(*message), std::nullopt);
        }
    };
    feed(setup);
    const double start = thread_cpu_seconds();
    feed(flood);
    return thread_cpu_seconds() - start;
}

// If the pipe or the read fails, this returns 0. median then gives that run a ratio of 1e9, which
// fails the CPU target.
double floor_seconds_apart(const Scenario& scenario) {
    int ends[2];
    if (::pipe(ends) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const double seconds = floor_seconds(scenario);
        const bool written = ::write(ends[1], &seconds, sizeof seconds) == sizeof seconds;
        // _Exit skips destructors and atexit handlers, so the forked copy of the parent's state is
        // never torn down twice.
        std::_Exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    double seconds = 0;
    // A short read leaves the result at 0, with the same effect as a failed pipe.
    if (::read(ends[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0;
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return seconds;
}

// The program as the window sees it, timing each message's update and view.
class TimedHost final : public ui::Host {
public:
    // inner_ is a reference, so the wrapped Host has to outlive this object; run_client keeps both
    // on its stack.
    explicit TimedHost(ui::Host& inner) : inner_(inner) {}
    ui::Frame start() override { return inner_.start(); }
    std::optional<ui::Frame> handle(ui::BackendEvent event) override {
        // Checked before the event is moved into the inner handler.
        const bool tick = std::holds_alternative<ui::TimerTicked>(event);
        QElapsedTimer clock;
        clock.start();
        // The measured time is the inner host's whole handling of the event, which report calls
        // update and view.
        auto frame = inner_.handle(std::move(event));
        // Only timer ticks are counted, and only between the start and end of the flood, which
        // run_client marks through counting.
        if (tick && counting) {
            ++ticks;
            if (frame) ++framed_ticks;
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            tick_ms += ms;
            longest_tick_ms = std::max(longest_tick_ms, ms);
        }
        return frame;
    }

    bool counting = false;
    int ticks = 0;
    int framed_ticks = 0;
    double tick_ms = 0;
    double longest_tick_ms = 0;

private:
    ui::Host& inner_;
};

// Sent whole through a pipe as raw bytes, so it has to stay plain numbers and bools; a member such
// as a string or vector would break the copy.
struct Figures {
    double cpu = 0;
    // Of that, the window's thread and all the others (the worker's).
    double window_cpu = 0;
    double other_cpu = 0;
    double idle_window_cpu = 0;
    double idle_other_cpu = 0;
    int ticks = 0;
    double tick_ms = 0;
    // Milliseconds from the start of the server's flood write to the PONG, as measured by the
    // server; 0 when no PONG arrived.
    double pong_ms = 0;
    // Set only by median, from each run's cpu / floor.
    double ratio = 0;
    // Filled in by run_scenario from a separate process, not by run_client.
    double floor = 0;
    double longest_stall_ms = 0;
    double peak_rss = 0;
    double rss_growth = 0;
    double idle_percent = 0;
    bool finished = false;
};

// Builds the real client in this process. It writes a config pointing at the local port, wraps the
// program in TimedHost for the window, and presses connect. A 5 ms probe then moves through
// setting up, flood and idle phases until the idle timers or the 180 s cap end the event loop.
Figures run_client(const Scenario& scenario, std::uint16_t port, int go_fd) {
    velorin::test::TempFolder folder;
    bench::write_flood_config(folder.path() / "velorinirc.toml", own_nick, port);

    // QApplication keeps a reference to argc, so argc and argv have to live until exec returns; as
    // locals here they do.
    int argc = 1;
    char name[] = "flood_bench";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    ui::Program<gui::AppState, UiMessage> program(
        gui::make_application(folder.path() / "velorinirc-ui.toml", folder.path() / "velorinirc.toml"));
    TimedHost timed(program);
    // A second application is made only for its window settings; the window runs the program above
    // through timed.
    ui::qt::Window window(timed, gui::make_application({}, {}).window);
    window.start();
    window.show();
    QApplication::processEvents();
    press_connect(window, *program.state());

    Figures figures;
    enum class Phase { SettingUp, Flood, Idle } phase = Phase::SettingUp;
    double cpu_before = 0;
    double rss_before = 0;
    std::vector<std::pair<long, double>> threads_before;
    // This is the thread that runs the Qt event loop, and so the window's thread; every other
    // thread is counted as the worker and others.
    const long window_thread = static_cast<long>(::gettid());
    // Adds each thread's CPU since the before list. A thread missing from before started during
    // the phase and counts whole. For example, the window thread at 2.0 s before and 3.5 s now
    // adds 1.5 s.
    const auto split = [&](const std::vector<std::pair<long, double>>& before, double& window, double& others) {
        for (const auto& [id, seconds] : thread_cpu()) {
            double start = 0;
            for (const auto& [old_id, old_seconds] : before) {
                if (old_id == id) start = old_seconds;
            }
            (id == window_thread ? window : others) += seconds - start;
        }
    };
    QElapsedTimer since_probe;
    QElapsedTimer phase_clock;
    phase_clock.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    // Every 5 ms: the gap since the last probe is how long the main thread
    // was busy elsewhere (a click would have waited that long).
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const gui::AppState& state = *program.state();
        if (phase == Phase::SettingUp) {
            // Waits for set_up and also for 1.5 s since start, so the window settles before the
            // baseline is taken and the server is told to flood.
            if (scenario.set_up(state) && phase_clock.elapsed() > 1500) {
                cpu_before = process_cpu_seconds();
                rss_before = rss_mb();
                threads_before = thread_cpu();
                timed.counting = true;
                phase = Phase::Flood;
                phase_clock.restart();
                // since_probe starts only here, so the first stall measured is the first gap
                // inside the flood.
                since_probe.start();
                const char go = 1;
                if (::write(go_fd, &go, 1) != 1) std::abort();
            }
            return;
        }
        if (phase != Phase::Flood) return;
        // The gap includes the 5 ms period itself, so a loop that is never busy records about 5
        // ms. A probe that fires 80 ms after the last one records 80 ms.
        figures.longest_stall_ms = std::max(figures.longest_stall_ms, static_cast<double>(since_probe.nsecsElapsed()) / 1e6);
        since_probe.restart();
        // The run ends at done, with finished set, or at 120 s without it; in both cases the
        // figures below are taken.
        if (scenario.done(state)) {
            figures.finished = true;
        } else if (phase_clock.elapsed() < 120000) {
            return;
        }
        figures.cpu = process_cpu_seconds() - cpu_before;
        split(threads_before, figures.window_cpu, figures.other_cpu);
        timed.counting = false;
        figures.ticks = timed.ticks;
        figures.tick_ms = timed.tick_ms;
        // Current RSS minus RSS at the start of the flood; it can be negative if memory was
        // returned.
        figures.rss_growth = rss_mb() - rss_before;
        phase = Phase::Idle;
        // Stopping the probe ends stall measuring; the Idle phase also makes any late call return
        // at once.
        probe.stop();
        // The last tick's drawing settles first; then ten quiet seconds.
        QTimer::singleShot(1000, [&] {
            const double idle_start = process_cpu_seconds();
            threads_before = thread_cpu();
            QTimer::singleShot(10000, [&, idle_start] {
                // CPU seconds over the 10 s window, as a percentage of one core; for example 0.005
                // s gives 0.05 %.
                figures.idle_percent = (process_cpu_seconds() - idle_start) / 10.0 * 100.0;
                split(threads_before, figures.idle_window_cpu, figures.idle_other_cpu);
                QApplication::quit();
            });
        });
    });
    probe.start(5);
    // The cap covers a setup that never completes. In that case the figures keep their defaults
    // and finished stays false.
    QTimer::singleShot(180000, [] { QApplication::quit(); });
    QApplication::exec();
    figures.peak_rss = peak_rss_mb();
    return figures;
}

// The median of each figure over the runs (the middle run for odd counts).
Figures median(std::vector<Figures> runs) {
    Figures out;
    const auto mid = [&](auto field) {
        std::vector<double> values;
        for (const Figures& f : runs) values.push_back(static_cast<double>(f.*field));
        std::sort(values.begin(), values.end());
        // For three runs this is index 1, the middle one; for an even count it is the upper of the
        // two middle values. runs must not be empty.
        return values[values.size() / 2];
    };
    out.cpu = mid(&Figures::cpu);
    out.floor = mid(&Figures::floor);
    out.window_cpu = mid(&Figures::window_cpu);
    out.other_cpu = mid(&Figures::other_cpu);
    out.longest_stall_ms = mid(&Figures::longest_stall_ms);
    out.peak_rss = mid(&Figures::peak_rss);
    out.rss_growth = mid(&Figures::rss_growth);
    out.idle_percent = mid(&Figures::idle_percent);
    out.idle_window_cpu = mid(&Figures::idle_window_cpu);
    out.idle_other_cpu = mid(&Figures::idle_other_cpu);
    out.ticks = static_cast<int>(mid(&Figures::ticks));
    out.tick_ms = mid(&Figures::tick_ms);
    out.pong_ms = mid(&Figures::pong_ms);
    // Finished only if every run finished.
    out.finished = std::all_of(runs.begin(), runs.end(), [](const Figures& f) { return f.finished; });
    // The ratio of each run, then its median: CPU and floor come from one run.
    std::vector<double> ratios;
    // For example cpu 1.2 s over floor 0.5 s gives 2.4, which fails the 2× target. A floor of 0
    // counts as 1e9.
    for (const Figures& f : runs) ratios.push_back(f.floor > 0 ? f.cpu / f.floor : 1e9);
    std::sort(ratios.begin(), ratios.end());
    out.ratio = ratios[ratios.size() / 2];
    return out;
}

// Returns false if the run did not finish or any checked line fails; the lines printed directly
// with printf are information only.
bool report(const Scenario& scenario, const Figures& f, std::size_t runs) {
    bool ok = f.finished;
    const auto line = [&](const char* what, bool pass, const std::string& value) {
        ok = ok && pass;
        std::printf("  %-52s %s%s\n", what, value.c_str(), pass ? "" : "   <-- over target");
    };
    std::printf("  (medians of %zu runs)\n", runs);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.3f s (floor %.3f s, ratio %.2f)", f.cpu, f.floor, f.ratio);
    // The only CPU target, applied as the ratio, so the figure stays comparable across machines.
    line("CPU of the whole process (target <= 2 x floor)", f.ratio <= 2, buffer);
    std::printf("  %-52s window thread %.3f s, worker and others %.3f s\n", "  of which", f.window_cpu, f.other_cpu);
    std::printf("  %-52s %d, %.1f ms of update and view in all\n", "  ticks during the flood", f.ticks, f.tick_ms);
    std::printf("  %-52s %.0f ms after the flood began\n", "  the PING sent after the flood answered", f.pong_ms);
    std::snprintf(buffer, sizeof buffer, "%.1f ms", f.longest_stall_ms);
    line("longest tick / main-thread stall (target < 100 ms)", f.longest_stall_ms < 100, buffer);
    std::snprintf(buffer, sizeof buffer, "%.1f MB", f.peak_rss);
    // Checked only when the scenario sets a positive max_peak_rss_mb.
    line(scenario.max_peak_rss_mb > 0 ? "peak RSS (target < 300 MB)" : "peak RSS",
         scenario.max_peak_rss_mb <= 0 || f.peak_rss < scenario.max_peak_rss_mb, buffer);
    std::snprintf(buffer, sizeof buffer, "%.1f MB", f.rss_growth);
    line(scenario.max_rss_growth_mb > 0 ? "RSS growth over the flood (target < 40 MB)" : "RSS growth over the flood",
         scenario.max_rss_growth_mb <= 0 || f.rss_growth < scenario.max_rss_growth_mb, buffer);
    std::snprintf(buffer, sizeof buffer, "%.3f %% of a core", f.idle_percent);
    // Held for every scenario, unlike the RSS targets.
    line("idle CPU over 10 s after the flood (target < 0.1 %)", f.idle_percent < 0.1, buffer);
    std::printf("  %-52s window thread %.3f s, worker and others %.3f s\n", "  of which", f.idle_window_cpu,
                f.idle_other_cpu);
    if (!f.finished) std::printf("  the window did not show the whole flood in every run\n");
    return ok;
}

// Runs one scenario in this (child) process and writes its figures to `out`.
[[noreturn]] void run_scenario(const Scenario& scenario, int out) {
    const auto& certificates = velorin::test::test_certificates();
    // Measured first, in a child of its own, before the server or the window start to use the
    // machine.
    const double floor = floor_seconds_apart(scenario);
    // Opened before the fork, so the server child inherits the listening socket; the client side
    // closes its copy afterwards.
    const bench::Listener listening = bench::listen_on_loopback();
    const int listener = listening.fd;
    // Both ways: the client says when to flood, the server when its PING came back.
    int go[2];
    // go[0] goes to the server and go[1] to the client; each side writes on its end and reads what
    // the other wrote.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, go) != 0) _exit(1);
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(go[1]);
        // serve never returns, so the server child never reaches the client code below.
        serve(listener, certificates.server, scenario, go[0]);
    }
    ::close(go[0]);
    ::close(listener);
    // go[1] carries the go byte out during the run, and afterwards the server's PONG time comes
    // back on it.
    Figures figures = run_client(scenario, listening.port, go[1]);
    figures.floor = floor;
    long long answered = 0;
    // pong_ms stays 0 unless all eight bytes of the server's figure arrive.
    if (::read(go[1], &answered, sizeof answered) == sizeof answered) figures.pong_ms = static_cast<double>(answered);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    // Raw bytes of Figures, read by main as a whole struct.
    const bool written = ::write(out, &figures, sizeof figures) == sizeof figures;
    // The worker may still be blocked in a read: end without running destructors.
    std::_Exit(written ? 0 : 1);
}

// ---- the big channel ----
//
// A channel of 100,000 names, a netsplit of 20,000 of them, a storm of 50,000
// nickname changes over 100 channels of 500, then members joining and leaving
// at 200 lines a second. The server pings every 100 ms throughout, behind
// whatever it has queued, as a real one does: a client that falls behind
// answers late and is dropped for ping timeout.

constexpr int big_names = 100000;
constexpr int big_quits = 20000;
constexpr int rooms = 100;
constexpr int room_size = 500;
// Each room holds two blocks of 250 roomies, so 500 names, plus the client's own nick.
constexpr int room_block = room_size / 2;
constexpr int storm_nicks = 50000;
constexpr int churn_per_second = 200;
// Five seconds of churn at 200 lines a second: 1,000 lines.
constexpr int churn_lines = churn_per_second * 5;
constexpr auto ping_every = std::chrono::milliseconds(100);
// After 110 s the big-channel server stops and reports its delays whatever phase it is in;
// finished is then false.
constexpr auto server_deadline = std::chrono::seconds(110);
constexpr double ping_target_ms = 1000;
constexpr double cost_ratio_target = 3;

// Must match the names below, the four branches of big_channel_phase and paced_phase.
constexpr int big_phases = 4;
constexpr const char* big_phase_names[big_phases] = {"100,000 names", "20,000 QUITs", "50,000 NICKs",
                                                     "200 JOIN/PART a second"};

// Zero-padded to three digits, so room 7 becomes "#room-007".
std::string room_name(int room) {
    char name[16];
    std::snprintf(name, sizeof name, "#room-%03d", room);
    return name;
}

// Names for one channel in 353 lines of about the length servers send.
void push_names(std::vector<std::string>& lines, const std::string& channel, const std::vector<std::string>& names) {
    // A name is added to the current 353 line unless line plus name would pass 400 bytes, in which
    // case the line is flushed first. With no names, only the 366 line is pushed.
    const std::string head = ":srv 353 velorin = " + channel + " :";
    std::string line = head;
    for (const std::string& name : names) {
        if (line.size() + name.size() > 400) {
            lines.push_back(line);
            line = head;
        }
        // The space goes only between names, never straight after the colon.
        if (line.size() > head.size()) line += ' ';
        line += name;
    }
    // Flushes the last partial line, then closes the list with 366.
    if (line.size() > head.size()) lines.push_back(line);
    lines.push_back(":srv 366 velorin " + channel + " :End of /NAMES list.");
}

// Nick k of the rooms is in room k / 250 and the one before it.
std::string roomie(int k) { return "roomie" + std::to_string(k); }

// The client joins #big with no names yet, since those come in phase 0. Each room gets blocks room
// and room + 1 wrapping at 100, so room 99 holds blocks 99 and 0 and each roomie sits in two
// rooms.
std::vector<std::string> big_channel_setup() {
    std::vector<std::string> lines = {":srv 001 velorin :Welcome to the big channel",
                                      ":srv 005 velorin PREFIX=(ov)@+ CHANTYPES=# CASEMAPPING=rfc1459 :are supported",
                                      ":velorin!u@flood.test JOIN #big"};
    for (int room = 0; room < rooms; ++room) {
        lines.push_back(":velorin!u@flood.test JOIN " + room_name(room));
        std::vector<std::string> names = {"velorin"};
        for (int block : {room, (room + 1) % rooms}) {
            for (int i = 0; i < room_block; ++i) names.push_back(roomie(block * room_block + i));
        }
        push_names(lines, room_name(room), names);
    }
    return lines;
}

std::string big_member(int i) {
    // member0 is "@member0", member1 "@+member1", member2 "+member2", member3 bare; every
    // hundredth member is an operator.
    const char* symbols = i % 100 == 0 ? "@" : i % 250 == 1 ? "@+" : i % 20 == 2 ? "+" : "";
    return symbols + ("member" + std::to_string(i));
}

std::vector<std::string> big_channel_phase(int phase) {
    std::vector<std::string> lines;
    // One names reply of 100,000 names to #big, split into lines by push_names.
    if (phase == 0) {
        std::vector<std::string> names;
        names.reserve(big_names);
        for (int i = 0; i < big_names; ++i) names.push_back(big_member(i));
        push_names(lines, "#big", names);
    } else if (phase == 1) {
        for (int i = 0; i < big_quits; ++i) {
            // big_names / big_quits is 5, so member0, member5, … member99995 quit, some of them
            // with prefixes in the names list; the QUIT uses the bare nick.
            lines.push_back(":member" + std::to_string(i * (big_names / big_quits)) +
                            "!u@split.test QUIT :hub.example.net leaf.example.net");
        }
    } else if (phase == 2) {
        // Each nick of the rooms goes away and comes back: two changes each.
        const int nicks = rooms * room_block;
        // nicks is 100 × 250 = 25,000 and rounds is 50,000 / 25,000 = 2: round 0 renames roomieK
        // to awayK and round 1 renames it back.
        for (int round = 0; round < storm_nicks / nicks; ++round) {
            for (int k = 0; k < nicks; ++k) {
                const std::string away = "away" + std::to_string(k);
                lines.push_back(round % 2 == 0 ? ":" + roomie(k) + "!u@storm.test NICK :" + away
                                               : ":" + away + "!u@storm.test NICK :" + roomie(k));
            }
        }
    } else {
        for (int i = 0; i < churn_lines; ++i) {
            // Line pairs share a sender: churn0 joins then parts, then churn1, and so on, giving
            // 500 members.
            const std::string who = ":churn" + std::to_string(i / 2) + "!u@churn.test ";
            lines.push_back(who + (i % 2 == 0 ? "JOIN #big" : "PART #big :bye"));
        }
    }
    return lines;
}

// Per phase: PINGs sent during it, how many were answered, and the longest round trip in
// milliseconds.
struct PhaseDelays {
    int pings = 0;
    int answered = 0;
    double longest_ms = 0;
};

// Written raw through the socketpair, so it stays plain data; finished means the PING after the
// #zz-done JOIN came back.
struct BigChannelDelays {
    PhaseDelays phases[big_phases];
    bool finished = false;
};

// The last phase comes at its rate; the others all at once, as a server
// forwards a reply or a netsplit.
bool paced_phase(int phase) { return phase == big_phases - 1; }

// Serves the big channel: the setup, then each phase with PINGs every 100 ms;
// a phase ends when a PING sent after its last line is answered. Writes the
// delays to `go_fd`.
[[noreturn]] void serve_big_channel(int listener, const velorin::test::KeyPair& identity, int go_fd) {
    using Clock = std::chrono::steady_clock;
    std::string seen;
    SSL* ssl = accept_client(listener, identity, seen);
    // The setup is written while the socket still blocks; the socket is made non-blocking only
    // once the paced loop starts.
    const int fd = SSL_get_fd(ssl);
    if (!write_all(ssl, joined(big_channel_setup()))) _exit(3);
    char go = 0;
    // Waits for run_client's go, which comes once the scenario's set_up holds and 1.5 s have
    // passed.
    if (::read(go_fd, &go, 1) != 1) _exit(4);

    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Partial writes let SSL_write take what fits. The moving-buffer mode allows a write retried
    // after WANT_WRITE to point into out after it has grown or been compacted.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    BigChannelDelays delays;
    std::string out;
    // Bytes of out already handed to SSL_write.
    std::size_t out_at = 0;
    // Bytes read but not yet split into complete CRLF lines.
    std::string in;
    struct Ping {
        int phase;
        Clock::time_point sent;
        bool answered = false;
    };
    std::vector<Ping> pings;
    // A PING's token is its index in pings, so "p3" is matched back to pings[3]. It is queued
    // behind everything already in out, as a real server's would be.
    const auto send_ping = [&](int phase) {
        out += "PING :p" + std::to_string(pings.size()) + "\r\n";
        pings.push_back({phase, Clock::now()});
        ++delays.phases[phase].pings;
    };

    int phase = 0;
    std::vector<std::string> lines;
    // Lines of the current phase already appended to out.
    std::size_t released = 0;
    Clock::time_point phase_start;
    // The first PING after the phase's last line; its answer ends the phase.
    std::optional<std::size_t> closing_ping;
    // Once set, nothing more is released and no further PINGs are sent; only this PING's answer is
    // still awaited.
    std::optional<std::size_t> final_ping;
    // Resets the release count and closing PING for the next phase; earlier PINGs still in flight
    // keep the phase they were sent in.
    const auto start_phase = [&](int next) {
        phase = next;
        lines = big_channel_phase(phase);
        released = 0;
        phase_start = Clock::now();
        closing_ping.reset();
    };
    start_phase(0);
    auto last_ping = Clock::now();
    const auto deadline = Clock::now() + server_deadline;

    while (Clock::now() < deadline) {
        const auto now = Clock::now();
        if (!final_ping) {
            // For the paced phase, lines due = elapsed seconds × 200 + 1, capped at the phase
            // size; 2.5 s gives 501 lines. Every other phase is due at once.
            const std::size_t due =
                paced_phase(phase)
                    ? std::min(lines.size(), static_cast<std::size_t>(
                                                 std::chrono::duration<double>(now - phase_start).count() *
                                                     churn_per_second) + 1)
                    : lines.size();
            for (; released < due; ++released) out += lines[released] + "\r\n";
        }
        if (now - last_ping >= ping_every) {
            last_ping = now;
            if (!final_ping) {
                // The closing PING is the first one queued after every line of the phase is in
                // out; since out goes out in order, its PONG means the client has read the whole
                // phase.
                if (released == lines.size() && !closing_ping) closing_ping = pings.size();
                send_ping(phase);
            }
        }

        while (out_at < out.size()) {
            // At most 16 KiB per call, until OpenSSL reports it would block.
            const int chunk = static_cast<int>(std::min<std::size_t>(out.size() - out_at, 16384));
            const int sent = SSL_write(ssl, out.data() + out_at, chunk);
            if (sent > 0) {
                out_at += static_cast<std::size_t>(sent);
                continue;
            }
            const int error = SSL_get_error(ssl, sent);
            // Anything other than would-block ends the server with code 5.
            if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) _exit(5);
            break;
        }
        // Drops the written prefix only after more than 1 MiB, so out does not grow without bound
        // and erase does not run on every pass.
        if (out_at > (1 << 20)) {
            out.erase(0, out_at);
            out_at = 0;
        }

        char buffer[16384];
        for (;;) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got > 0) {
                in.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            const int error = SSL_get_error(ssl, got);
            // A closed connection or an error ends the server with code 6; would-block ends this
            // read pass.
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) _exit(6);
            break;
        }
        std::size_t line_start = 0;
        // Only complete lines are taken; a partial last line stays in `in` for the next pass.
        for (std::size_t end; (end = in.find("\r\n", line_start)) != std::string::npos; line_start = end + 2) {
            const std::string_view line(in.data() + line_start, end - line_start);
            if (!line.starts_with("PONG :p")) continue;
            // The text after "PONG :p" is the PING index; "PONG :p42" gives 42.
            const std::size_t number = std::stoul(std::string(line.substr(7)));
            // Unknown and repeated answers are ignored, so each PING counts at most once.
            if (number >= pings.size() || pings[number].answered) continue;
            Ping& ping = pings[number];
            ping.answered = true;
            // The delay is charged to the phase the PING was sent in, even if it is answered after
            // the next phase began.
            PhaseDelays& figures = delays.phases[ping.phase];
            ++figures.answered;
            figures.longest_ms = std::max(
                figures.longest_ms, std::chrono::duration<double, std::milli>(Clock::now() - ping.sent).count());
            if (final_ping && number == *final_ping) delays.finished = true;
            // When the closing PING is answered, the next phase starts; after the last phase, the
            // done JOIN and the final PING are queued.
            if (!final_ping && closing_ping && number == *closing_ping) {
                if (phase + 1 < big_phases) {
                    start_phase(phase + 1);
                } else {
                    // The window knows it saw everything by this channel.
                    out += ":velorin!u@flood.test JOIN #zz-done\r\n";
                    final_ping = pings.size();
                    send_ping(phase);
                }
            }
        }
        in.erase(0, line_start);
        if (delays.finished) break;

        // Waits at most 5 ms for input, or for room to write while output is pending; this short
        // timeout keeps the pacing and the 100 ms PINGs on time.
        pollfd wait{fd, static_cast<short>(POLLIN | (out_at < out.size() ? POLLOUT : 0)), 0};
        ::poll(&wait, 1, 5);
    }
    // Written whether the run finished or hit the deadline; run_big_channel reads it after its
    // window loop ends.
    if (::write(go_fd, &delays, sizeof delays) != sizeof delays) _exit(7);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buffer[4096];
    while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
    }
    _exit(0);
}

// Sent raw through the pipe to big_channel, so both members must stay plain data.
struct BigChannelRun {
    Figures figures;
    BigChannelDelays delays;
};

[[noreturn]] void run_big_channel(int out) {
    const auto& certificates = velorin::test::test_certificates();
    const bench::Listener listening = bench::listen_on_loopback();
    const int listener = listening.fd;
    int go[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, go) != 0) _exit(1);
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(go[1]);
        serve_big_channel(listener, certificates.server, go[0]);
    }
    ::close(go[0]);
    ::close(listener);
    // The flood is empty because serve_big_channel sends the phases itself. set_up wants #big and
    // the 100 rooms, every room's names complete; #big is exempt because its names arrive only in
    // phase 0. done waits for the #zz-done channel.
    const Scenario scenario{
        "the big channel", big_channel_setup, [] { return std::vector<std::string>(); },
        [](const gui::AppState& s) {
            return s.snapshot.channels.size() == rooms + 1 &&
                   std::all_of(s.snapshot.channels.begin(), s.snapshot.channels.end(),
                               [](const client::ChannelState& c) { return c.name == "#big" || c.names_complete; });
        },
        [](const gui::AppState& s) { return client::find_channel(s.snapshot, "#zz-done") != nullptr; }, 0, 0};
    BigChannelRun run;
    run.figures = run_client(scenario, listening.port, go[1]);
    // On a short read the delays are zeroed, which fails every phase's all-answered check.
    if (::read(go[1], &run.delays, sizeof run.delays) != sizeof run.delays) run.delays = {};
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    const bool written = ::write(out, &run, sizeof run) == sizeof run;
    std::_Exit(written ? 0 : 1);
}

// What the worker does with one line: parse, map, apply (which finds the
// channels of a quit or a nickname change).
void handle_line(client::ClientState& state, const std::string& line) {
    auto message = velorin::protocol::parse_line(line);
    if (!message) return;
    client::ClientEvent event = client::map_message(*message);
    client::apply_event(state, event, std::nullopt);
}

// Nanoseconds of the worker's own work per member change in a channel of
// `members`: joins, parts, quits, nickname changes and mode changes of
// members spread over the whole channel, with a snapshot now and then as
// the worker takes them. The median of five rounds, each at least 0.5 s.
double member_change_ns(int members) {
    client::ClientState state = client::new_client_state();
    std::vector<std::string> setup = {":srv 001 velorin :Welcome",
                                      ":srv 005 velorin PREFIX=(ov)@+ CASEMAPPING=rfc1459 :are supported",
                                      ":velorin!u@h JOIN #c"};
    std::vector<std::string> names;
    // Members m0 to m(members − 1) go into #c through the same names replies as the big channel.
    for (int i = 0; i < members; ++i) names.push_back("m" + std::to_string(i));
    push_names(setup, "#c", names);
    for (const std::string& line : setup) handle_line(state, line + "\r\n");

    // Each group of lines leaves the channel as it found it, but for order.
    std::vector<std::string> lines;
    // 4,096 groups of 9 lines, 36,864 lines in all, cycled through in every round.
    constexpr int groups = 4096;
    for (int g = 0; g < groups; ++g) {
        // Spreads the chosen member across the channel; with 100 members, g = 1 picks m19 and g =
        // 2 picks m38, and with 100,000, g = 1 picks m7919.
        const std::string m = "m" + std::to_string(static_cast<int>((g * 7919LL) % members));
        const std::string fresh = "fresh" + std::to_string(g);
        lines.push_back(":" + fresh + "!u@h JOIN #c");
        lines.push_back(":op!u@h MODE #c +o " + m);
        lines.push_back(":" + m + "!u@h NICK :" + m + "_away");
        lines.push_back(":" + m + "_away!u@h NICK :" + m);
        lines.push_back(":op!u@h MODE #c -o+v " + m + " " + m);
        lines.push_back(":" + fresh + "!u@h PART #c :bye");
        lines.push_back(":" + m + "!u@h QUIT :gone");
        lines.push_back(":" + m + "!u@h JOIN #c");
        lines.push_back(":op!u@h MODE #c -v " + m);
    }
    for (auto& line : lines) line += "\r\n";

    // Each round runs in batches of 256 lines until at least 0.5 s of thread CPU has passed; `at`
    // carries on across rounds, so the lines keep cycling in order.
    std::vector<double> rounds;
    std::size_t at = 0;
    for (int round = 0; round < 5; ++round) {
        std::size_t handled = 0;
        const double start = thread_cpu_seconds();
        double elapsed = 0;
        while (elapsed < 0.5) {
            for (int i = 0; i < 256; ++i, ++handled) {
                handle_line(state, lines[at]);
                at = (at + 1) % lines.size();
                // A snapshot every 100 lines, including the first line of each round, so the
                // measured cost includes building snapshots as the worker does.
                if (handled % 100 == 0) (void)client::build_snapshot(state);
            }
            elapsed = thread_cpu_seconds() - start;
        }
        // For example, 2,500,000 lines in 0.5 s gives 200 ns each.
        rounds.push_back(elapsed * 1e9 / static_cast<double>(handled));
    }
    std::sort(rounds.begin(), rounds.end());
    // The middle of five sorted rounds, index 2.
    return rounds[rounds.size() / 2];
}

// In a process of its own, so that each size starts from a fresh heap.
double member_change_ns_apart(int members) {
    int ends[2];
    if (::pipe(ends) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const double ns = member_change_ns(members);
        const bool written = ::write(ends[1], &ns, sizeof ns) == sizeof ns;
        std::_Exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    double ns = 0;
    if (::read(ends[0], &ns, sizeof ns) != sizeof ns) ns = 0;
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return ns;
}

// Each phase passes only if every run answered all of its PINGs and the median longest delay is at
// most 1 s; it also checks that every run finished and that the large-to-small cost ratio is at
// most 3.
bool report_big_channel(std::vector<BigChannelRun> runs, double small_ns, double big_ns) {
    bool ok = true;
    const auto line = [&](const char* what, bool pass, const std::string& value) {
        ok = ok && pass;
        std::printf("  %-52s %s%s\n", what, value.c_str(), pass ? "" : "   <-- over target");
    };
    // Upper-middle median across runs, the same way as median; runs must not be empty.
    const auto median_of = [&](auto value) {
        std::vector<double> values;
        for (const BigChannelRun& run : runs) values.push_back(value(run));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("  (medians of %zu runs)\n", runs.size());
    char buffer[160];
    for (int p = 0; p < big_phases; ++p) {
        const double longest = median_of([&](const BigChannelRun& r) { return r.delays.phases[p].longest_ms; });
        const bool all_answered = std::all_of(runs.begin(), runs.end(), [&](const BigChannelRun& r) {
            // A phase that sent no PING in some run fails, so a run that never got past an earlier
            // phase fails the later phases as well.
            return r.delays.phases[p].pings > 0 && r.delays.phases[p].answered == r.delays.phases[p].pings;
        });
        const int answered =
            static_cast<int>(median_of([&](const BigChannelRun& r) { return r.delays.phases[p].answered; }));
        const int pings = static_cast<int>(median_of([&](const BigChannelRun& r) { return r.delays.phases[p].pings; }));
        if (answered > 0) {
            std::snprintf(buffer, sizeof buffer, "%d of %d answered, the longest after %.0f ms", answered, pings,
                          longest);
        } else {
            std::snprintf(buffer, sizeof buffer, "%d of %d answered", answered, pings);
        }
        const std::string what = std::string("PINGs during ") + big_phase_names[p] + " (target all, <= 1 s)";
        line(what.c_str(), all_answered && longest <= ping_target_ms, buffer);
    }
    const bool finished = std::all_of(runs.begin(), runs.end(), [](const BigChannelRun& r) {
        return r.delays.finished && r.figures.finished;
    });
    if (!finished) {
        ok = false;
        std::printf("  the server or the window did not get through every phase in every run\n");
    }
    std::printf("  %-52s %.3f s, window thread %.3f s\n", "  CPU of the whole process",
                median_of([](const BigChannelRun& r) { return r.figures.cpu; }),
                median_of([](const BigChannelRun& r) { return r.figures.window_cpu; }));
    std::printf("  %-52s %.1f ms\n", "  longest main-thread stall",
                median_of([](const BigChannelRun& r) { return r.figures.longest_stall_ms; }));
    std::printf("  %-52s %.1f MB\n", "  peak RSS", median_of([](const BigChannelRun& r) { return r.figures.peak_rss; }));
    std::printf("  %-52s %.0f ns\n", "per member change, channel of 100", small_ns);
    std::printf("  %-52s %.0f ns\n", "per member change, channel of 100,000", big_ns);
    // For example, 180 ns at 100 members and 450 ns at 100,000 gives 2.5, within the target of 3;
    // a small figure of 0 gives 1e9.
    const double ratio = small_ns > 0 ? big_ns / small_ns : 1e9;
    std::snprintf(buffer, sizeof buffer, "%.2f", ratio);
    line("ratio of the two (target <= 3)", ratio <= cost_ratio_target, buffer);
    return ok;
}

// Each run is a child of its own, like the scenario runs; both member-change measures are taken
// only after every run has ended.
bool big_channel(std::size_t runs) {
    std::printf("The big channel: 100,000 names, a 20,000-QUIT netsplit, 50,000 NICKs over 100 channels, "
                "200 JOIN/PART a second\n");
    std::fflush(stdout);
    std::vector<BigChannelRun> results;
    for (std::size_t run = 0; run < runs; ++run) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_ends[0]);
            run_big_channel(pipe_ends[1]);
        }
        ::close(pipe_ends[1]);
        BigChannelRun result;
        const bool read = ::read(pipe_ends[0], &result, sizeof result) == sizeof result;
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A short read or a non-zero exit turns the run into a zeroed result, which then fails the
        // phase and finished checks.
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("  a run failed\n");
            result = {};
        }
        results.push_back(result);
    }
    // The channel of 100 comes first and is the denominator of the ratio.
    return report_big_channel(std::move(results), member_change_ns_apart(100), member_change_ns_apart(big_names));
}

}  // namespace

// With an argument, runs only the scenario of that number (from 1).
int main(int argc, char** argv) {
    // Set before any QApplication exists, so the forked children render offscreen unless a
    // platform was already chosen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Made here, so that this process removes them when it ends.
    (void)velorin::test::test_certificates();
    // Done once here, so every forked child inherits it.
    velorin::test::trust_test_ca();
    bool all = true;
    // A missing or non-numeric argument gives 0, which runs everything.
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    constexpr std::size_t runs = 3;
    int number = 0;
    for (const Scenario& scenario : scenarios) {
        // Numbers start at 1, and every scenario is skipped except the one asked for.
        if (++number != only && only != 0) continue;
        std::printf("%s\n", scenario.name);
        // Flushed before forking, so the scenario name appears ahead of anything the children
        // print.
        std::fflush(stdout);
        std::vector<Figures> results;
        for (std::size_t run = 0; run < runs; ++run) {
            int pipe_ends[2];
            if (::pipe(pipe_ends) != 0) return 2;
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pipe_ends[0]);
                run_scenario(scenario, pipe_ends[1]);
            }
            ::close(pipe_ends[1]);
            Figures figures;
            // The whole Figures struct as raw bytes, as run_scenario wrote it.
            const bool read = ::read(pipe_ends[0], &figures, sizeof figures) == sizeof figures;
            ::close(pipe_ends[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::printf("  a run failed\n");
                // A failed run still counts toward the medians, but with finished false it fails
                // the scenario.
                figures.finished = false;
            }
            results.push_back(figures);
        }
        // report is called before the && so it prints even after an earlier failure.
        all = report(scenario, median(results), runs) && all;
    }
    // With three scenarios, argument 4 runs only the big channel; argument 0 runs everything.
    if (only == 0 || only == static_cast<int>(std::size(scenarios)) + 1) all = big_channel(runs) && all;
    std::printf(all ? "every target met\n" : "some targets missed\n");
    return all ? 0 : 1;
}
