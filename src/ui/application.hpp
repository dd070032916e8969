#pragma once

#include "ui/element.hpp"
#include "ui/event.hpp"
#include "ui/geometry.hpp"
#include "ui/node.hpp"
#include "ui/style.hpp"
#include "ui/subscription.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velorin::ui {

// 8-bit RGBA pixels, rows top to bottom. One whose size does not match its
// pixels is refused: the window then has no icon.
struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    [[nodiscard]] bool valid() const {
        return width > 0 && height > 0 && rgba.size() == std::size_t{width} * height * 4;
    }
};

struct WindowSettings {
    Size size = kDefaultWindowSize;
    std::optional<Size> min_size;
    std::optional<Icon> icon;
};

// The six functions of a message-driven application, plus the two messages
// the runtime makes itself. After boot and after every message the runtime
// asks again for view, title, theme and subscription.
template <class State, class Msg>
struct Application {
    std::function<State()> boot;
    std::function<void(State&, Msg)> update;
    std::function<Element<Msg>(const State&)> view;
    std::function<std::string(const State&)> title;
    std::function<Theme(const State&)> theme;
    std::function<Subscription(const State&)> subscription;
    // Makes the message the periodic timer sends while the subscription asks
    // for it; called on the window's thread at each tick.
    std::function<Msg()> tick;
    // Wraps a key press that no widget consumed.
    std::function<Msg(KeyEvent)> key_event;
    WindowSettings window;
    // When given: a value that changes whenever update changed the state. A
    // message after which it is the same makes no new frame, so the window
    // is neither built nor touched.
    std::function<std::uint64_t(const State&)> revision = {};
};

// ---- the contract between the runtime and a backend (no message types) ----

// What a backend reports; `handler` indexes the handler table of the frame
// it last rendered.
struct ButtonPressed {
    std::uint32_t handler = kNoHandler;
};
struct InputEdited {
    std::uint32_t handler = kNoHandler;
    std::string text;
};
struct InputSubmitted {
    std::uint32_t handler = kNoHandler;
};
struct OptionChosen {
    std::uint32_t handler = kNoHandler;
    std::size_t index = 0;
};
struct KeyPressed {
    KeyEvent event;
};
struct TimerTicked {};
struct Scrolled {
    std::uint32_t handler = kNoHandler;
    ScrollPosition position;
};
using BackendEvent =
    std::variant<ButtonPressed, InputEdited, InputSubmitted, OptionChosen, KeyPressed, TimerTicked, Scrolled>;

// Everything a backend draws for one state.
struct Frame {
    Node root;
    std::string title;
    Theme theme;
    Subscription subscription;
};

// The backend's view of a running application.
class Host {
public:
    virtual ~Host() = default;
    // Boots the application and returns its first frame.
    virtual Frame start() = 0;
    // Turns the event into a message and runs update; returns the new frame,
    // or none when the event maps to no message (a stale handler, a key while
    // the subscription does not listen).
    virtual std::optional<Frame> handle(BackendEvent event) = 0;
};

// Runs an Application against the Host contract.
template <class State, class Msg>
class Program final : public Host {
public:
    explicit Program(Application<State, Msg> app) : app_(std::move(app)) {}

    Frame start() override {
        state_.emplace(app_.boot());
        return frame();
    }

    std::optional<Frame> handle(BackendEvent event) override {
        std::optional<Msg> message = to_message(std::move(event));
        if (!message || !state_) return std::nullopt;
        const std::optional<std::uint64_t> before = revision();
        app_.update(*state_, std::move(*message));
        if (before && revision() == before) return std::nullopt;
        return frame();
    }

    [[nodiscard]] const State* state() const { return state_ ? &*state_ : nullptr; }
    [[nodiscard]] const Application<State, Msg>& application() const { return app_; }

private:
    Frame frame() {
        const State& s = *state_;
        Frame f;
        handlers_.clear();
        f.root = app_.view(s).release(handlers_);
        f.title = app_.title(s);
        f.theme = app_.theme(s);
        f.subscription = app_.subscription(s);
        subscription_ = f.subscription;
        return f;
    }

    std::optional<std::uint64_t> revision() const {
        if (!app_.revision) return std::nullopt;
        return app_.revision(*state_);
    }

    const Handler<Msg>* handler(std::uint32_t index) const {
        return index < handlers_.size() ? &handlers_[index] : nullptr;
    }

    std::optional<Msg> to_message(BackendEvent event) {
        return std::visit(
            [&](auto&& e) -> std::optional<Msg> {
                using E = std::remove_cvref_t<decltype(e)>;
                if constexpr (std::is_same_v<E, ButtonPressed>) {
                    const Handler<Msg>* h = handler(e.handler);
                    if (h && h->press) return *h->press;
                } else if constexpr (std::is_same_v<E, InputEdited>) {
                    const Handler<Msg>* h = handler(e.handler);
                    if (h && h->input) return h->input(std::move(e.text));
                } else if constexpr (std::is_same_v<E, InputSubmitted>) {
                    const Handler<Msg>* h = handler(e.handler);
                    if (h && h->submit) return *h->submit;
                } else if constexpr (std::is_same_v<E, OptionChosen>) {
                    const Handler<Msg>* h = handler(e.handler);
                    if (h && e.index < h->options.size()) return h->options[e.index];
                } else if constexpr (std::is_same_v<E, KeyPressed>) {
                    if (subscription_.keyboard && app_.key_event) return app_.key_event(std::move(e.event));
                } else if constexpr (std::is_same_v<E, Scrolled>) {
                    const Handler<Msg>* h = handler(e.handler);
                    if (h && h->scroll) return h->scroll(e.position);
                } else {
                    static_assert(std::is_same_v<E, TimerTicked>);
                    if (subscription_.tick && app_.tick) return app_.tick();
                }
                return std::nullopt;
            },
            std::move(event));
    }

    Application<State, Msg> app_;
    std::optional<State> state_;
    std::vector<Handler<Msg>> handlers_;
    Subscription subscription_;
};

}  // namespace velorin::ui
