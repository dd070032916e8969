// One keystroke in the composer (update, view, render and paint of the whole
// client window) with an active buffer of 10 lines and of 1000 lines (a full
// history, joins among the messages): the long buffer should cost at most a
// few times the short one.
#include "bin/gui/app_state.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/update.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/layout.hpp"
#include "bin/gui/views/theme.hpp"
#include "client/state/history.hpp"
#include "config/records.hpp"
#include "ui/application.hpp"
#include "ui/element.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace ui = velorin::ui;
namespace gui = velorin::gui;
namespace client = velorin::client;
namespace config = velorin::config;
using gui::UiMessage;

// A connected-looking client: a few networks, channels and conversations, a
// filled technical log, and the active channel holding `lines` lines.
gui::AppState busy_state(std::size_t lines) {
    gui::AppState state;
    state.ui.language = gui::Language::English;
    // Three networks are built, each with one TLS server on port 6697, and the store is then
    // assigned into the state as a whole.
    config::ConfigStore store;
    for (int i = 0; i < 3; ++i) {
        config::NetworkConfig network("Network " + std::to_string(i), config::IdentityConfig("velorin", "velorin", "V"));
        network.servers.emplace_back("irc" + std::to_string(i) + ".example.net", 6697, config::TransportKind::TlsTcp);
        store.config.networks.push_back(network);
    }
    state.config = store;
    // Selects the first of the networks built above, by its name.
    state.selected_network = "Network 0";
    state.nickname_input = "velorin";
    state.snapshot.nick = "velorin";

    // Twelve channels of 40 members each. Only channel 0, the active one, gets `lines` lines; the
    // others get 20.
    for (int c = 0; c < 12; ++c) {
        client::ChannelState channel("#channel-" + std::to_string(c));
        for (int m = 0; m < 40; ++m) {
            // Members 0 to 2 get @, members 3 to 7 get +, and the rest get no prefix.
            channel.merge_names_member({"member" + std::to_string(m), m < 3 ? "@" : m < 8 ? "+" : ""});
        }
        channel.topic = "Topic of channel " + std::to_string(c);
        const std::size_t count = c == 0 ? lines : 20;
        for (std::size_t i = 0; i < count; ++i) {
            // One line in six is a join, told in words when the row is built.
            if (i % 6 == 5) {
                channel.messages.push(client::new_event_line(client::LineEvent::Join, "member" + std::to_string(i),
                                                             {}, std::to_string(1700000000 + i)));
                continue;
            }
            channel.messages.push(client::MessageEntry{"member" + std::to_string(i % 17),
                                                       "line " + std::to_string(i) + " of the buffer, with some words to wrap",
                                                       std::to_string(1700000000 + i), i % 50 == 0, i % 70 == 0,
                                                       client::LineKind::Other});
        }
        state.snapshot.channels.push_back(std::move(channel));
    }
    state.active_buffer = gui::BufferKey::channel("#channel-0");
    // 120 technical log lines are added and the log panel is set open, so the view has the panel
    // to lay out too.
    for (int i = 0; i < 120; ++i) state.tech_log.push_back("<< :server 372 velorin :- motd line " + std::to_string(i));
    state.log_panel_open = true;
    return state;
}

// Boot returns the busy state for the given line count. Update, view, title, theme and
// subscription are the client's own, so the timed cycle runs the real code.
ui::Application<gui::AppState, UiMessage> app(std::size_t lines) {
    return ui::Application<gui::AppState, UiMessage>{
        .boot = [lines] { return busy_state(lines); },
        .update = &gui::update,
        .view = &gui::view,
        .title = &gui::title,
        .theme = [](const gui::AppState& s) { return gui::theme(s); },
        .subscription = &gui::subscription,
        .tick = [] { return UiMessage(UiMessage::Tick{}); },
        .key_event = [](ui::KeyEvent e) { return UiMessage(UiMessage::Event{std::move(e)}); },
        .window = {},
    };
}

void keystroke_cycle(benchmark::State& bench) {
    const auto lines = static_cast<std::size_t>(bench.range(0));
    // The program and a 1280 by 820 window are built once per run, outside the timed loop.
    ui::Program<gui::AppState, UiMessage> program(app(lines));
    ui::qt::Window window(program,
                          ui::WindowSettings{.size = {1280, 820}, .min_size = std::nullopt, .icon = std::nullopt});
    window.start();
    window.show();
    QApplication::processEvents();
    // The composer is found by walking a freshly built view for the text input whose input handler
    // is msg_input_changed. Its handler id is what each InputEdited must carry.
    std::uint32_t composer = ui::kNoHandler;
    {
        ui::Element<UiMessage> tree = gui::view(*program.state());
        for (const ui::Node* in : ui::find_all(tree.node(), ui::NodeKind::TextInput)) {
            const ui::Handler<UiMessage>* h = tree.handler(*in);
            if (h && h->input == &gui::msg_input_changed) composer = in->handler;
        }
    }
    // Without that id the keystrokes could not reach the composer, so the run reports an error
    // instead of timing nothing.
    if (composer == ui::kNoHandler) {
        bench.SkipWithError("no composer input in the view");
        return;
    }
    std::string text;
    for (auto _ : bench) {
        // Appends the next letter from a to z and clears the text once it passes 60 characters.
        // Each iteration is thus a real edit, and the text stays short.
        text.push_back(static_cast<char>('a' + text.size() % 26));
        if (text.size() > 60) text.clear();
        window.deliver(ui::InputEdited{composer, text});
        // Paints what the keystroke changed.
        QApplication::processEvents();
    }
    // The label shows the line count next to each result.
    bench.SetLabel(std::to_string(lines) + " lines");
}

// The arguments 10 and 1000 are the active channel's line counts.
BENCHMARK(keystroke_cycle)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller already chose one, so the bench runs
    // without a display. The QApplication must exist before any window is built.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
