// One keystroke's cycle (update, view, render and paint) with a short and a
// long scrollable chat buffer: the long one should cost at most a few times
// the short one.
#include "ui/application.hpp"
#include "ui/element.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace ui = velorin::ui;

struct InputChanged {
    std::string text;
    bool operator==(const InputChanged&) const = default;
};
struct Send {
    bool operator==(const Send&) const = default;
};
struct Tick {
    bool operator==(const Tick&) const = default;
};
struct Key {
    ui::KeyEvent event;
    bool operator==(const Key&) const = default;
};
using Msg = std::variant<InputChanged, Send, Tick, Key>;

Msg input_changed(std::string text) { return InputChanged{std::move(text)}; }

struct Line {
    std::string time;
    std::string nick;
    std::string text;
};

struct State {
    std::vector<Line> lines;
    std::string input;
};

ui::ContainerAppearance panel(const ui::Theme& theme, ui::StyleKey) {
    return {.text_color = theme.palette.text,
            .background = ui::mix(theme.palette.background, theme.palette.text, 0.05f),
            .border = ui::Border{ui::mix(theme.palette.background, theme.palette.text, 0.2f), 1, 6},
            .shadow = {}};
}

ui::Element<Msg> chat_line(const Line& line) {
    return ui::row(ui::text(line.time).size(11).font(ui::Font::Monospace).width(58),
                   ui::text(line.nick).size(13).font(ui::Font::Monospace).width(110),
                   ui::text(line.text).size(13).font(ui::Font::Monospace).width(ui::Fill))
        .spacing(7)
        .align_y(ui::Alignment::Center);
}

ui::ButtonAppearance ghost(const ui::Theme& theme, ui::Status status, ui::StyleKey) {
    ui::ButtonAppearance a;
    a.text_color = status == ui::Status::Disabled ? ui::mix(theme.palette.text, theme.palette.background, 0.5f)
                                                  : theme.palette.text;
    a.background = status == ui::Status::Hovered ? ui::mix(theme.palette.background, theme.palette.text, 0.07f)
                                                 : theme.palette.background.with_alpha(0);
    a.border = ui::Border{ui::mix(theme.palette.background, theme.palette.text, 0.2f), 1, 5};
    return a;
}

// A window shaped like the client's: bars, a sidebar of buffers, the chat
// area, the composer, a log strip and a users panel.
ui::Element<Msg> view(const State& s) {
    const ui::ContainerStyle bar{&panel, {}};
    const ui::ButtonStyle plain{&ghost, {}};
    auto small_button = [&](std::string label) {
        return ui::button(ui::text(std::move(label)).size(12)).style(plain).on_press(Msg{Send{}});
    };
    std::vector<ui::PickOption<Msg>> networks{{"Nimbrel", Msg{Send{}}}, {"Libera", Msg{Send{}}}};
    auto top = ui::container(ui::row(ui::text("# VelorinIRC").size(17).font(ui::Font::Monospace),
                                     ui::pick_list(std::move(networks), 0).width(160),
                                     ui::text("irc.nimbrel.net:6697 / TLS TCP").size(12), ui::horizontal_space(),
                                     ui::text("*").size(12), ui::text("Connected").size(12),
                                     ui::text_input("Nick", "VelorinUser").width(126).on_input(&input_changed),
                                     small_button("Disconnect"), small_button("Servers"), small_button("Settings"),
                                     small_button("About"), small_button("Light"))
                                 .spacing(7)
                                 .align_y(ui::Alignment::Center))
                   .style(bar)
                   .padding(ui::Padding(5, 7))
                   .width(ui::Fill)
                   .height(48);

    ui::Column<Msg> side;
    side.push(ui::text("NETWORKS").size(11));
    for (int i = 0; i < 3; ++i) {
        side.push(ui::button(ui::column(ui::text("Network " + std::to_string(i)).size(13), ui::text("irc.example.net:6697").size(10)).spacing(1))
                      .style(plain)
                      .width(ui::Fill)
                      .on_press(Msg{Send{}}));
    }
    side.push(ui::text("BUFFERS").size(11));
    for (int i = 0; i < 12; ++i) {
        side.push(ui::row(ui::button(ui::row(ui::text("#channel-" + std::to_string(i)).size(12).width(ui::Fill),
                                             ui::text(std::to_string(i * 3)).size(11).font(ui::Font::Monospace)))
                              .style(plain)
                              .width(ui::Fill)
                              .on_press(Msg{Send{}}),
                          ui::button(ui::text("x").size(11)).width(24).style(plain).on_press(Msg{Send{}}))
                      .spacing(3)
                      .align_y(ui::Alignment::Center));
    }
    auto sidebar = ui::container(ui::scrollable(std::move(side).spacing(5)).height(ui::Fill))
                       .style(bar)
                       .padding(10)
                       .width(220)
                       .height(ui::Fill);

    ui::Column<Msg> lines;
    lines.reserve(s.lines.size());
    for (const Line& line : s.lines) lines.push(chat_line(line));
    auto chat = ui::container(ui::column(ui::row(ui::text("#velorin").size(17).font(ui::Font::Monospace).width(ui::Fill),
                                                 ui::text("channel").size(11)),
                                         ui::text("Topic of the channel").size(11),
                                         ui::scrollable(std::move(lines).spacing(5)).height(ui::Fill))
                                  .spacing(8))
                    .style(bar)
                    .padding(10)
                    .width(ui::Fill)
                    .height(ui::Fill);
    auto composer = ui::container(ui::row(ui::text_input("Message to #velorin", s.input).on_input(&input_changed).on_submit(Msg{Send{}}),
                                          ui::button(ui::text("Send")).on_press(Msg{Send{}}))
                                      .spacing(6)
                                      .align_y(ui::Alignment::Center))
                        .style(bar)
                        .padding(ui::Padding(5, 7))
                        .width(ui::Fill);
    ui::Column<Msg> log;
    log.push(ui::button(ui::row(ui::text("Technical log ^").size(11).width(ui::Fill), ui::text("120").size(11)).spacing(8))
                 .style(plain)
                 .width(ui::Fill)
                 .on_press(Msg{Send{}}));
    for (int i = 0; i < 5; ++i) log.push(ui::text("<< :server 372 VelorinUser :- motd line " + std::to_string(i)).size(11).font(ui::Font::Monospace));
    auto log_panel = ui::container(ui::scrollable(std::move(log).spacing(2))).style(bar).padding(ui::Padding(3, 7)).width(ui::Fill).height(94);
    auto centre = ui::column(std::move(chat), std::move(composer), std::move(log_panel)).spacing(8).width(ui::FillPortion(5)).height(ui::Fill);

    ui::Column<Msg> users;
    users.push(ui::row(ui::text("USERS").size(11), ui::text("40").size(11), small_button("List")).spacing(4));
    for (int i = 0; i < 40; ++i) {
        users.push(ui::button(ui::row(ui::text("*").size(9), ui::text("member" + std::to_string(i)).size(12).font(ui::Font::Monospace),
                                      ui::text("+").size(11))
                                  .spacing(6))
                       .style(plain)
                       .padding(ui::Padding(2, 4))
                       .width(ui::Fill)
                       .on_press(Msg{Send{}}));
    }
    auto right = ui::container(ui::scrollable(std::move(users).spacing(5)).height(ui::Fill)).style(bar).padding(10).width(284).height(ui::Fill);
    auto middle = ui::row(std::move(sidebar), std::move(centre), std::move(right)).spacing(8).height(ui::Fill);
    auto status = ui::container(ui::row(ui::text("Connected").size(12), ui::text("Buffer: #velorin").size(12), ui::horizontal_space(),
                                        ui::text("Pending: 0").size(12), ui::text("Technical log: 120").size(12))
                                    .spacing(14))
                      .style(bar)
                      .padding(ui::Padding(4, 7))
                      .width(ui::Fill)
                      .height(28);
    return ui::container(ui::column(std::move(top), std::move(middle), std::move(status)).spacing(8))
        .padding(8)
        .width(ui::Fill)
        .height(ui::Fill);
}

ui::Application<State, Msg> app(std::size_t rows) {
    return ui::Application<State, Msg>{
        .boot =
            [rows] {
                State s;
                for (std::size_t i = 0; i < rows; ++i) {
                    s.lines.push_back(Line{"12:34:56", "nick" + std::to_string(i % 17),
                                           "line " + std::to_string(i) + " of the buffer, with some words to wrap"});
                }
                return s;
            },
        .update =
            [](State& s, Msg m) {
                if (auto* c = std::get_if<InputChanged>(&m)) s.input = std::move(c->text);
            },
        .view = &view,
        .title = [](const State&) { return std::string("VelorinIRC"); },
        .theme =
            [](const State&) {
                return ui::Theme{"Velorin Dark",
                                 {ui::Color::hex(0x0b1118), ui::Color::hex(0xe6eaf2), ui::Color::hex(0x7c5cff),
                                  ui::Color::hex(0x41c463), ui::Color::hex(0xd6a937), ui::Color::hex(0xf05d6a)}};
            },
        .subscription = [](const State&) { return ui::Subscription{.keyboard = true, .tick = std::nullopt}; },
        .tick = Msg{Tick{}},
        .key_event = [](ui::KeyEvent e) { return Msg{Key{std::move(e)}}; },
        .window = {},
    };
}

void keystroke_cycle(benchmark::State& bench) {
    const auto rows = static_cast<std::size_t>(bench.range(0));
    ui::Program<State, Msg> program(app(rows));
    ui::qt::Window window(program, ui::WindowSettings{.size = {1280, 820}, .min_size = std::nullopt, .icon = std::nullopt});
    window.start();
    window.show();
    QApplication::processEvents();
    std::uint32_t input_handler = ui::kNoHandler;
    // The composer is the input that submits.
    {
        ui::Element<Msg> tree = view(*program.state());
        for (const ui::Node* in : ui::find_all(tree.node(), ui::NodeKind::TextInput)) {
            if (tree.handler(*in)->submit) input_handler = in->handler;
        }
    }
    std::string text;
    for (auto _ : bench) {
        text.push_back(static_cast<char>('a' + text.size() % 26));
        if (text.size() > 60) text.clear();
        window.deliver(ui::InputEdited{input_handler, text});
        // Paints what the keystroke changed.
        QApplication::processEvents();
    }
    bench.SetLabel(std::to_string(rows) + " rows");
}

BENCHMARK(keystroke_cycle)->Arg(10)->Arg(1240)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
