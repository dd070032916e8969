// Time per handled line (parse, map, apply, snapshot) as the number of full
// channels grows. Taking a snapshot must not copy stored lines, so the time
// per line at 50 channels of 1000 lines stays within 3 times the time at 1.
#include "client/events/mapper.hpp"
#include "client/state/snapshot.hpp"
#include "protocol/parser.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velorin;

// Each channel is filled with this many message lines before timing starts, so a snapshot that
// copied stored lines would cost in proportion to channels times lines.
constexpr int lines_per_channel = 1000;
constexpr int members_per_channel = 40;
constexpr double allowed_ratio = 3.0;

// Index 3 gives "#channel-3". The NAMES replies, topics and message lines all use it, so they land
// in the same channel.
std::string channel_name(int index) { return "#channel-" + std::to_string(index); }

// The sender nick cycles through members_per_channel names, so n = 41 gives nick1. The number n
// also makes each msgid tag and each text distinct.
std::string message_line(int channel, int n) {
    return "@time=2026-01-01T12:00:00.000Z;msgid=abc" + std::to_string(n) + " :nick" +
           std::to_string(n % members_per_channel) + "!user@host.example PRIVMSG " + channel_name(channel) +
           " :line " + std::to_string(n) + " with a few words of ordinary chat text in it";
}

// Returns the value of the first tag keyed time, or an empty string when that tag has no value.
// Returns nullopt when no such tag exists.
std::optional<std::string> time_tag(const protocol::IrcMessage& message) {
    for (const auto& tag : message.tags) {
        if (tag.key == "time") return tag.value.value_or(std::string());
    }
    return std::nullopt;
}

// Lines the parser rejects are dropped silently. Otherwise the mapped event is applied with the
// line's time tag passed alongside.
void handle(client::ClientState& state, std::string_view line) {
    auto message = protocol::parse_line(line);
    if (!message) return;
    client::apply_event(state, client::map_message(*message), time_tag(*message));
}

// Two setup lines come first. Then each channel gets a NAMES reply, a topic and lines_per_channel
// messages. The NAMES reply lists me with @ and every fifth member (m = 0, 5, 10 and so on) with
// +.
client::ClientState full_state(int channels) {
    client::ClientState state = client::new_client_state();
    handle(state, ":srv 001 me :Welcome");
    handle(state, ":srv 005 me PREFIX=(ov)@+ CHANTYPES=# :are supported");
    for (int c = 0; c < channels; ++c) {
        std::string names = ":srv 353 me = " + channel_name(c) + " :@me";
        for (int m = 0; m < members_per_channel; ++m) names += (m % 5 == 0 ? " +nick" : " nick") + std::to_string(m);
        handle(state, names);
        handle(state, ":srv 332 me " + channel_name(c) + " :A topic long enough not to fit in a short string buffer");
        for (int n = 0; n < lines_per_channel; ++n) handle(state, message_line(c, n));
    }
    return state;
}

void BM_HandledLine(benchmark::State& bench) {
    const int channels = static_cast<int>(bench.range(0));
    client::ClientState state = full_state(channels);
    std::vector<std::string> lines;
    // The 4096 timed lines cycle over every channel and are numbered from lines_per_channel on, so
    // they follow the stored ones. With 1 channel, n % 1 is always 0.
    for (int n = 0; n < 4096; ++n) lines.push_back(message_line(n % channels, lines_per_channel + n));

    // The GUI keeps the previous snapshot while the next one is made.
    client::StateSnapshot held = client::build_snapshot(state);
    std::size_t next = 0;
    // Each iteration handles one line and rebuilds the snapshot, so the measured time is per
    // handled line. The index next wraps at 4096.
    for (auto _ : bench) {
        handle(state, lines[next]);
        next = (next + 1) % lines.size();
        // The new snapshot replaces the held one inside the timed loop, so that replacement is
        // part of the cost measured.
        held = client::build_snapshot(state);
        benchmark::DoNotOptimize(held.channels.size());
    }
    // One item per iteration, so the items rate reads as lines per second.
    bench.SetItemsProcessed(bench.iterations());
}
// The argument is the channel count. main compares the runs at 1 and at 50.
BENCHMARK(BM_HandledLine)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// Prints the results and remembers the time per line for each channel count.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            // Run names end in /<argument>, as in BM_HandledLine/50, so the text after the last
            // slash is the channel count.
            const auto slash = run.run_name.str().rfind('/');
            const int channels = std::stoi(run.run_name.str().substr(slash + 1));
            // Adjusted real time is the time per iteration in the run's unit, here microseconds
            // per handled line.
            per_line[channels] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<int, double> per_line;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // When either run was filtered out there is nothing to compare, and the program still exits 0.
    if (!reporter.per_line.contains(1) || !reporter.per_line.contains(50)) return 0;
    // For example, 4.2 µs at 50 channels against 1.5 µs at 1 gives 2.8, which is within the
    // allowed 3.
    const double ratio = reporter.per_line[50] / reporter.per_line[1];
    std::printf("time per line, 50 channels against 1: %.2f (at most %.1f)\n", ratio, allowed_ratio);
    return ratio <= allowed_ratio ? 0 : 1;
}
