// What a keystroke costs as the composer fills: a bare text field holding
// 0 to 1 Mi characters, on one line and in lines of about 25 (a pasted text),
// shows why the composer is bounded; the whole client window with the composer
// empty and at its bound shows that the bound keeps typing instant. Target: a
// keystroke in the client at the bound costs the window's thread under a frame
// (16 ms).
#include "bin/gui/app_state.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/update.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/layout.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/application.hpp"
#include "ui/element.hpp"
#include "ui/qt/window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double frame_ms = 16;
bool target_missed = false;

namespace ui = velorin::ui;
namespace gui = velorin::gui;
using gui::UiMessage;

std::string text_of(std::size_t length, bool lines) {
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        text += (lines && text.size() % 26 == 25) ? '\n' : static_cast<char>('a' + text.size() % 26);
        if (text.size() % 7 == 0 && text.size() < length) text += ' ';
    }
    text.resize(length);
    return text;
}

void press(QLineEdit& edit, Qt::Key key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &up);
    edit.repaint();
}

// One key typed at the end of a field already holding the text, and its repaint.
void line_edit_keystroke(benchmark::State& bench) {
    const auto length = static_cast<std::size_t>(bench.range(0));
    const bool lines = bench.range(1) != 0;
    QLineEdit edit;
    edit.setMaxLength(INT_MAX);
    edit.resize(900, 32);
    edit.show();
    edit.setFocus();
    edit.setText(QString::fromStdString(text_of(length, lines)));
    edit.end(false);
    QApplication::processEvents();
    for (auto _ : bench) {
        press(edit, Qt::Key_X, "x");
        press(edit, Qt::Key_Backspace, "");
    }
    bench.SetLabel(std::to_string(length) + (lines ? " chars in lines, two keys" : " chars, two keys"));
}

BENCHMARK(line_edit_keystroke)
    ->ArgsProduct({{0, 8192, 16384, 65536, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

ui::Application<gui::AppState, UiMessage> client(std::string composer) {
    return ui::Application<gui::AppState, UiMessage>{
        .boot =
            [composer] {
                gui::AppState state;
                state.ui.language = gui::Language::English;
                state.active_buffer = gui::BufferKey::channel("#velorin");
                state.input = composer;
                return state;
            },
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

// The client's whole cycle for one keystroke in the composer: the edit
// reaches update, the view is built and rendered, the window paints.
void composer_keystroke(benchmark::State& bench) {
    const auto length = static_cast<std::size_t>(bench.range(0));
    // Two short of the length, so that typing stays under the bound.
    const std::string held = text_of(length > 2 ? length - 2 : 0, true);
    ui::Program<gui::AppState, UiMessage> program(client(held));
    ui::qt::Window window(program,
                          ui::WindowSettings{.size = {1280, 820}, .min_size = std::nullopt, .icon = std::nullopt});
    window.start();
    window.show();
    QApplication::processEvents();
    std::uint32_t composer = ui::kNoHandler;
    ui::Element<UiMessage> tree = gui::view(*program.state());
    for (const ui::Node* in : ui::find_all(tree.node(), ui::NodeKind::TextInput)) {
        const ui::Handler<UiMessage>* h = tree.handler(*in);
        if (h && h->input == &gui::msg_input_changed) composer = in->handler;
    }
    if (composer == ui::kNoHandler) {
        bench.SkipWithError("no composer input in the view");
        return;
    }
    bool typed = false;
    std::int64_t keys = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        // One key on, one key off.
        typed = !typed;
        window.deliver(ui::InputEdited{composer, typed ? held + "x" : held});
        QApplication::processEvents();
        ++keys;
    }
    const double per_key =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / double(keys);
    const bool met = per_key < frame_ms;
    target_missed = target_missed || !met;
    bench.SetLabel(std::to_string(length) + " chars held" + (met ? "" : "   <-- over the 16 ms target"));
}

BENCHMARK(composer_keystroke)->Arg(0)->Arg(gui::composer_max_length)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(target_missed ? "some targets missed\n" : "every target met\n");
    return target_missed ? 1 : 0;
}
