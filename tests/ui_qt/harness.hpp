/*
 * Wraps a test's view in a small Program<State, Msg> shown in a real Window, so tests can drive
 * messages and inspect widgets. update records every message in State::log, after keeping the
 * typed text and counting ticks, and subscription turns keyboard and tick delivery on from State
 * flags. The constructor starts, shows and activates the window and waits until it is exposed, so
 * lookups by label, text or placeholder see laid-out widgets.
 */
#pragma once

#include "ui/application.hpp"
#include "ui/qt/renderer.hpp"
#include "ui/qt/text.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"
#include "ui_qt/shown_widgets.hpp"

#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace velorin::ui::qt::testing {

// The id is whatever a test's view passes to on_press, so one handler can tell its buttons apart.
struct Pressed {
    int id = 0;
    bool operator==(const Pressed&) const = default;
};
struct Typed {
    std::string text;
    bool operator==(const Typed&) const = default;
};
struct Submitted {
    bool operator==(const Submitted&) const = default;
};
struct Chose {
    int index = 0;
    bool operator==(const Chose&) const = default;
};
struct KeyMsg {
    KeyEvent event;
    bool operator==(const KeyMsg&) const = default;
};
struct TickMsg {
    bool operator==(const TickMsg&) const = default;
};
using Msg = std::variant<Pressed, Typed, Submitted, Chose, KeyMsg, TickMsg>;

// Shaped to be passed straight to on_input, turning each edit into a Typed message.
inline Msg typed(std::string text) { return Typed{std::move(text)}; }

struct State {
    std::vector<Msg> log;
    std::string input;
    int ticks = 0;
    // Only while this is true does subscription ask for a tick, every 200 ms; each tick then adds
    // one to `ticks`.
    bool ticking = false;
    bool keyboard = true;
    // Free for a test's view to read.
    int version = 0;
};

using ViewFn = std::function<Element<Msg>(const State&)>;

inline Theme plain_theme() {
    return Theme{"Test", Palette{Color::hex(0x0b1118), Color::hex(0xe6eaf2), Color::hex(0x7c5cff),
                                 Color::hex(0x41c463), Color::hex(0xd6a937), Color::hex(0xf05d6a)}};
}

// A small application around a test's view, in a shown window.
class Harness {
public:
    // program_ is declared before window_, so it is built first and is complete by the time the
    // Window is constructed from it.
    explicit Harness(ViewFn view, std::function<void(State&, const Msg&)> on_message = {}, Size size = {640, 480})
        : program_(Application<State, Msg>{
              .boot = [] { return State{}; },
              .update =
                  [on_message](State& s, Msg m) {
                      // input and ticks change before the test's hook runs, so the hook already
                      // sees them; the log gains the message only after the hook.
                      if (auto* t = std::get_if<Typed>(&m)) s.input = t->text;
                      if (std::holds_alternative<TickMsg>(m)) ++s.ticks;
                      if (on_message) on_message(s, m);
                      s.log.push_back(std::move(m));
                  },
              .view = std::move(view),
              .title = [](const State& s) { return "Test " + std::to_string(s.log.size()); },
              .theme = [](const State&) { return plain_theme(); },
              .subscription =
                  [](const State& s) {
                      Subscription sub;
                      sub.keyboard = s.keyboard;
                      if (s.ticking) sub.tick = std::chrono::milliseconds(200);
                      return sub;
                  },
              .tick = [] { return Msg{TickMsg{}}; },
              .key_event = [](KeyEvent e) { return Msg{KeyMsg{std::move(e)}}; },
              .window = WindowSettings{.size = size, .min_size = std::nullopt, .icon = std::nullopt},
          }),
          window_(program_, WindowSettings{.size = size, .min_size = std::nullopt, .icon = std::nullopt}) {
        window_.start();
        window_.show();
        window_.activateWindow();
        (void)QTest::qWaitForWindowExposed(&window_);
    }

    Window& window() { return window_; }
    // Dereferences the program's state pointer; valid for as long as the harness lives.
    const State& state() const { return *program_.state(); }
    const std::vector<Msg>& log() const { return state().log; }
    // Sends a message as if a widget had, and renders the new frame.
    void send(BackendEvent event) { window_.deliver(std::move(event)); }

    // Widgets of a kind that are shown (not the ones waiting for deletion).
    template <class W>
    std::vector<W*> all() { return shown_widgets<W>(&window_); }

    // Returns the first shown button that has a child text equal to the label, or nullptr when
    // none matches, so callers must check before use.
    ButtonView* button(const QString& label) {
        for (ButtonView* b : all<ButtonView>()) {
            // isVisible also drops buttons that are hidden themselves, beyond the
            // visible-to-window filter of all().
            if (!b->isVisible()) continue;
            for (TextView* t : b->findChildren<TextView*>()) {
                if (t->text() == label) return b;
            }
        }
        return nullptr;
    }
    TextView* text(const QString& content) {
        for (TextView* t : all<TextView>()) {
            if (t->isVisible() && t->text() == content) return t;
        }
        return nullptr;
    }
    // Inputs are found by their line edit's placeholder, since their text changes as the test
    // types.
    InputView* input(const QString& placeholder) {
        for (InputView* i : all<InputView>()) {
            if (i->isVisible() && i->line_edit()->placeholderText() == placeholder) return i;
        }
        return nullptr;
    }

private:
    Program<State, Msg> program_;
    Window window_;
};

// The colour of one pixel of a widget as drawn now, with what lies under it.
inline QColor pixel(QWidget* widget, QPoint at) {
    // The whole top-level window is grabbed so the pixel includes whatever is painted beneath the
    // widget.
    QWidget* top = widget->window();
    QImage image = top->grab().toImage();
    // mapTo turns the widget-relative point into the grabbed image's coordinates.
    return image.pixelColor(widget->mapTo(top, at));
}

inline QColor rgb(std::uint32_t hex) { return to_qcolor(Color::hex(hex)); }

}  // namespace velorin::ui::qt::testing
