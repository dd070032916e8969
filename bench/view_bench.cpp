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

ui::Element<Msg> view(const State& s) {
    ui::Column<Msg> lines;
    lines.reserve(s.lines.size());
    for (const Line& line : s.lines) lines.push(chat_line(line));
    const ui::ContainerStyle bar{&panel, {}};
    auto top = ui::container(ui::row(ui::text("# VelorinIRC").size(17).font(ui::Font::Monospace), ui::horizontal_space(),
                                     ui::button(ui::text("Settings")).on_press(Msg{Send{}}))
                                 .spacing(7)
                                 .align_y(ui::Alignment::Center))
                   .style(bar)
                   .padding(ui::Padding(5, 7))
                   .width(ui::Fill)
                   .height(48);
    auto chat = ui::container(ui::column(ui::text("#velorin").size(17).font(ui::Font::Monospace),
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
    return ui::container(ui::column(std::move(top), std::move(chat), std::move(composer)).spacing(8))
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
    // The composer input is the only input: its handler is the one the frame gave it.
    {
        std::vector<ui::Handler<Msg>> handlers;
        ui::Node node = ui::lower(view(*program.state()), handlers);
        for (std::uint32_t i = 0; i < handlers.size(); ++i) {
            if (handlers[i].input) input_handler = i;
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
