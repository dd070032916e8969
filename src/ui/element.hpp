#pragma once

#include "ui/node.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The element tree views build: values that compare with ==.
//
//   ui::Element<Msg> view(const State& s) {
//       return ui::column(
//                  ui::text("Hello").size(18).font(ui::Font::Monospace),
//                  ui::button(ui::text("Send")).style(send_style).on_press_if(ready, Msg{Send{}}),
//                  ui::text_input("message", s.input).on_input(&msg_input).on_submit(Msg{Send{}}))
//           .spacing(8)
//           .padding(10);
//   }
//
// Widgets that carry no message yet (a text, a button without on_press) have the
// message type NoMessage and fit into a tree of any message type.
namespace velorin::ui {

// The message type of a subtree that sends nothing; it has no values.
struct NoMessage {
    NoMessage() = delete;
    bool operator==(const NoMessage&) const = default;
};

template <class Msg>
class Element;

// Owns one element; copies deeply and compares by value.
template <class T>
class Box {
public:
    Box() = default;
    explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    [[nodiscard]] T& operator*() { return *ptr_; }
    [[nodiscard]] const T& operator*() const { return *ptr_; }
    [[nodiscard]] T* operator->() { return ptr_.get(); }
    [[nodiscard]] const T* operator->() const { return ptr_.get(); }
    [[nodiscard]] explicit operator bool() const { return ptr_ != nullptr; }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
        return a.ptr_ == b.ptr_ || *a.ptr_ == *b.ptr_;
    }

private:
    std::unique_ptr<T> ptr_;
};

// Fluent setters for both temporaries (`ui::text("a").size(12)`) and named values.
#define VELORIN_UI_SETTER(Self, name, Type, field)      \
    Self&& name(Type v)&& {                               \
        field = std::move(v);                             \
        return std::move(*this);                          \
    }                                                     \
    Self& name(Type v)& {                                 \
        field = std::move(v);                             \
        return *this;                                     \
    }

struct Text {
    TextProps props;

    VELORIN_UI_SETTER(Text, size, float, props.size)
    VELORIN_UI_SETTER(Text, color, std::optional<Color>, props.color)
    VELORIN_UI_SETTER(Text, font, Font, props.font)
    VELORIN_UI_SETTER(Text, width, Length, props.width)
    VELORIN_UI_SETTER(Text, wrapping, Wrapping, props.wrapping)
    bool operator==(const Text&) const = default;
};

struct Space {
    SpaceProps props;

    VELORIN_UI_SETTER(Space, width, Length, props.width)
    VELORIN_UI_SETTER(Space, height, Length, props.height)
    bool operator==(const Space&) const = default;
};

template <class Msg>
struct Button;
template <class Msg>
struct TextInput;
template <class Msg>
struct PickList;
template <class Msg>
struct Scrollable;
template <class Msg>
struct Row;
template <class Msg>
struct Column;
template <class Msg>
struct Container;
template <class Msg>
struct Stack;

namespace detail {

template <class T>
struct MessageOf {
    using type = NoMessage;
};
template <template <class> class W, class M>
struct MessageOf<W<M>> {
    using type = M;
};

template <class A, class B>
struct Common {
    static_assert(std::is_same_v<A, B>, "one element tree holds one message type");
    using type = A;
};
template <class B>
struct Common<NoMessage, B> {
    using type = B;
};
template <class A>
struct Common<A, NoMessage> {
    using type = A;
};
template <>
struct Common<NoMessage, NoMessage> {
    using type = NoMessage;
};

template <class... Ms>
struct CommonOf {
    using type = NoMessage;
};
template <class M, class... Ms>
struct CommonOf<M, Ms...> {
    using type = typename Common<M, typename CommonOf<Ms...>::type>::type;
};

template <class To, class From>
Element<To> rebind(Element<From>&& element);

}  // namespace detail

// The message type a widget value sends (NoMessage for texts and spaces).
template <class W>
using message_of_t = typename detail::MessageOf<std::remove_cvref_t<W>>::type;

template <class Msg>
class Element {
public:
    using Variant = std::variant<Text, Button<Msg>, TextInput<Msg>, PickList<Msg>, Scrollable<Msg>, Row<Msg>,
                                 Column<Msg>, Container<Msg>, Space, Stack<Msg>>;

    // An empty space.
    Element() : node_(Space{}) {}

    // Any widget whose messages are Msg, or that sends none.
    template <class W>
        requires(!std::is_same_v<std::remove_cvref_t<W>, Element> &&
                 (std::is_same_v<message_of_t<W>, Msg> || std::is_same_v<message_of_t<W>, NoMessage>))
    Element(W&& widget)  // NOLINT(google-explicit-constructor)
        : node_(from(std::forward<W>(widget))) {}

    [[nodiscard]] const Variant& variant() const { return node_; }
    [[nodiscard]] Variant& variant() { return node_; }
    [[nodiscard]] NodeKind kind() const { return static_cast<NodeKind>(node_.index()); }
    // The widget of kind W, or null.
    template <class W>
    [[nodiscard]] const W* as() const {
        return std::get_if<W>(&node_);
    }

    bool operator==(const Element&) const = default;

private:
    template <class W>
    static Variant from(W&& widget) {
        using Plain = std::remove_cvref_t<W>;
        if constexpr (std::is_same_v<Plain, Element<NoMessage>>) {
            return detail::rebind<Msg>(Element<NoMessage>(std::forward<W>(widget))).node_;
        } else if constexpr (std::is_same_v<message_of_t<W>, Msg> || std::is_same_v<Plain, Text> ||
                             std::is_same_v<Plain, Space>) {
            return Variant(std::forward<W>(widget));
        } else {
            return detail::rebind<Msg>(Element<NoMessage>(std::forward<W>(widget))).node_;
        }
    }

    template <class To, class From>
    friend Element<To> detail::rebind(Element<From>&& element);

    Variant node_;
};

template <class Msg>
struct Button {
    ButtonProps props;
    Box<Element<Msg>> content;
    // Sent on press; none: the button is disabled.
    std::optional<Msg> message;

    VELORIN_UI_SETTER(Button, padding, Padding, props.padding)
    VELORIN_UI_SETTER(Button, width, Length, props.width)
    VELORIN_UI_SETTER(Button, height, Length, props.height)
    VELORIN_UI_SETTER(Button, style, std::optional<ButtonStyle>, props.style)

    template <class M>
    Button<M> on_press(M message) && {
        return std::move(*this).template on_press_maybe<M>(std::optional<M>(std::move(message)));
    }
    // Only when `enabled`; otherwise the button stays disabled and the message is dropped.
    template <class M>
    Button<M> on_press_if(bool enabled, M message) && {
        return std::move(*this).template on_press_maybe<M>(enabled ? std::optional<M>(std::move(message))
                                                                   : std::nullopt);
    }
    template <class M>
    Button<M> on_press_maybe(std::optional<M> message) && {
        Button<M> out{std::move(props), Box<Element<M>>(detail::rebind<M>(std::move(*content))), std::move(message)};
        return out;
    }

    bool operator==(const Button&) const = default;
};

template <class Msg>
struct TextInput {
    TextInputProps props;
    // Makes the message for the whole new text after every edit; none: read-only.
    Msg (*input_message)(std::string) = nullptr;
    // Sent on Enter.
    std::optional<Msg> submit_message;

    VELORIN_UI_SETTER(TextInput, size, float, props.size)
    VELORIN_UI_SETTER(TextInput, font, Font, props.font)
    VELORIN_UI_SETTER(TextInput, width, Length, props.width)
    VELORIN_UI_SETTER(TextInput, padding, Padding, props.padding)
    VELORIN_UI_SETTER(TextInput, style, std::optional<TextInputStyle>, props.style)

    // Every edit sends the function's message for the whole new text.
    template <class M>
    TextInput<M> on_input(M (*fn)(std::string)) && {
        TextInput<M> out = std::move(*this).template rebound<M>();
        out.input_message = fn;
        return out;
    }
    template <class M>
    TextInput<M> on_submit(M message) && {
        TextInput<M> out = std::move(*this).template rebound<M>();
        out.submit_message = std::move(message);
        return out;
    }
    template <class M>
    TextInput<M> on_submit_maybe(std::optional<M> message) && {
        TextInput<M> out = std::move(*this).template rebound<M>();
        out.submit_message = std::move(message);
        return out;
    }

    template <class M>
    TextInput<M> rebound() && {
        if constexpr (std::is_same_v<M, Msg>) {
            return std::move(*this);
        } else {
            static_assert(std::is_same_v<Msg, NoMessage>, "one element tree holds one message type");
            return TextInput<M>{std::move(props), nullptr, std::nullopt};
        }
    }

    bool operator==(const TextInput&) const = default;
};

template <class Msg>
struct PickOption {
    std::string label;
    Msg message;

    bool operator==(const PickOption&) const = default;
};

template <class Msg>
struct PickList {
    PickListProps props;  // props.labels is filled from options when lowered
    std::vector<PickOption<Msg>> options;

    VELORIN_UI_SETTER(PickList, placeholder, std::string, props.placeholder)
    VELORIN_UI_SETTER(PickList, size, float, props.size)
    VELORIN_UI_SETTER(PickList, font, Font, props.font)
    VELORIN_UI_SETTER(PickList, width, Length, props.width)
    VELORIN_UI_SETTER(PickList, padding, Padding, props.padding)
    VELORIN_UI_SETTER(PickList, style, std::optional<PickListStyle>, props.style)

    bool operator==(const PickList&) const = default;
};

template <class Msg>
struct Scrollable {
    ScrollableProps props;
    Box<Element<Msg>> content;

    VELORIN_UI_SETTER(Scrollable, width, Length, props.width)
    VELORIN_UI_SETTER(Scrollable, height, Length, props.height)
    bool operator==(const Scrollable&) const = default;
};

template <class Msg>
struct Row {
    RowProps props;
    std::vector<Element<Msg>> children;

    VELORIN_UI_SETTER(Row, spacing, float, props.spacing)
    VELORIN_UI_SETTER(Row, padding, Padding, props.padding)
    VELORIN_UI_SETTER(Row, width, Length, props.width)
    VELORIN_UI_SETTER(Row, height, Length, props.height)
    VELORIN_UI_SETTER(Row, align_y, Alignment, props.align_y)

    template <class C>
        requires std::is_constructible_v<Element<Msg>, C>
    Row&& push(C&& child) && {
        children.emplace_back(std::forward<C>(child));
        return std::move(*this);
    }
    template <class C>
        requires std::is_constructible_v<Element<Msg>, C>
    Row& push(C&& child) & {
        children.emplace_back(std::forward<C>(child));
        return *this;
    }
    bool operator==(const Row&) const = default;
};

template <class Msg>
struct Column {
    ColumnProps props;
    std::vector<Element<Msg>> children;

    VELORIN_UI_SETTER(Column, spacing, float, props.spacing)
    VELORIN_UI_SETTER(Column, padding, Padding, props.padding)
    VELORIN_UI_SETTER(Column, width, Length, props.width)
    VELORIN_UI_SETTER(Column, height, Length, props.height)
    VELORIN_UI_SETTER(Column, align_x, Alignment, props.align_x)

    template <class C>
        requires std::is_constructible_v<Element<Msg>, C>
    Column&& push(C&& child) && {
        children.emplace_back(std::forward<C>(child));
        return std::move(*this);
    }
    template <class C>
        requires std::is_constructible_v<Element<Msg>, C>
    Column& push(C&& child) & {
        children.emplace_back(std::forward<C>(child));
        return *this;
    }
    bool operator==(const Column&) const = default;
};

template <class Msg>
struct Container {
    ContainerProps props;
    Box<Element<Msg>> content;

    VELORIN_UI_SETTER(Container, width, Length, props.width)
    VELORIN_UI_SETTER(Container, height, Length, props.height)
    VELORIN_UI_SETTER(Container, padding, Padding, props.padding)
    VELORIN_UI_SETTER(Container, align_x, Alignment, props.align_x)
    VELORIN_UI_SETTER(Container, align_y, Alignment, props.align_y)
    VELORIN_UI_SETTER(Container, style, std::optional<ContainerStyle>, props.style)

    Container&& center_x() && { return std::move(*this).align_x(Alignment::Center); }
    Container&& center_y() && { return std::move(*this).align_y(Alignment::Center); }
    // Both axes.
    Container&& center() && { return std::move(*this).align_x(Alignment::Center).align_y(Alignment::Center); }
    bool operator==(const Container&) const = default;
};

template <class Msg>
struct Stack {
    StackProps props;
    std::vector<Element<Msg>> layers;

    VELORIN_UI_SETTER(Stack, width, Length, props.width)
    VELORIN_UI_SETTER(Stack, height, Length, props.height)

    template <class C>
        requires std::is_constructible_v<Element<Msg>, C>
    Stack&& push(C&& layer) && {
        layers.emplace_back(std::forward<C>(layer));
        return std::move(*this);
    }
    template <class C>
        requires std::is_constructible_v<Element<Msg>, C>
    Stack& push(C&& layer) & {
        layers.emplace_back(std::forward<C>(layer));
        return *this;
    }
    bool operator==(const Stack&) const = default;
};

#undef VELORIN_UI_SETTER

// ---- builders -------------------------------------------------------------

inline Text text(std::string content) {
    Text t;
    t.props.content = std::move(content);
    return t;
}

inline Space space() { return Space{}; }
inline Space horizontal_space() { return Space{}.width(Fill); }
inline Space vertical_space() { return Space{}.height(Fill); }

template <class C, class M = message_of_t<C>>
Button<M> button(C&& content) {
    return Button<M>{ButtonProps{}, Box<Element<M>>(Element<M>(std::forward<C>(content))), std::nullopt};
}

inline TextInput<NoMessage> text_input(std::string placeholder, std::string value) {
    TextInputProps props;
    props.placeholder = std::move(placeholder);
    props.value = std::move(value);
    return TextInput<NoMessage>{std::move(props), nullptr, std::nullopt};
}

// Choosing option i sends options[i].message.
template <class M>
PickList<M> pick_list(std::vector<PickOption<M>> options, std::optional<std::size_t> selected) {
    PickListProps props;
    props.selected = selected;
    return PickList<M>{std::move(props), std::move(options)};
}

template <class C, class M = message_of_t<C>>
Scrollable<M> scrollable(C&& content) {
    return Scrollable<M>{ScrollableProps{}, Box<Element<M>>(Element<M>(std::forward<C>(content)))};
}

template <class C, class M = message_of_t<C>>
Container<M> container(C&& content) {
    return Container<M>{ContainerProps{}, Box<Element<M>>(Element<M>(std::forward<C>(content)))};
}

// row(a, b, c) takes the message type of its children; row<Msg>() starts empty.
template <class M = void, class... Cs>
auto row(Cs&&... children) {
    using R = std::conditional_t<std::is_void_v<M>, typename detail::CommonOf<message_of_t<Cs>...>::type, M>;
    Row<R> out;
    out.children.reserve(sizeof...(Cs));
    (out.children.emplace_back(std::forward<Cs>(children)), ...);
    return out;
}
template <class M>
Row<M> row(std::vector<Element<M>> children) {
    return Row<M>{RowProps{}, std::move(children)};
}

template <class M = void, class... Cs>
auto column(Cs&&... children) {
    using R = std::conditional_t<std::is_void_v<M>, typename detail::CommonOf<message_of_t<Cs>...>::type, M>;
    Column<R> out;
    out.children.reserve(sizeof...(Cs));
    (out.children.emplace_back(std::forward<Cs>(children)), ...);
    return out;
}
template <class M>
Column<M> column(std::vector<Element<M>> children) {
    return Column<M>{ColumnProps{}, std::move(children)};
}

template <class M = void, class... Cs>
auto stack(Cs&&... layers) {
    using R = std::conditional_t<std::is_void_v<M>, typename detail::CommonOf<message_of_t<Cs>...>::type, M>;
    Stack<R> out;
    out.layers.reserve(sizeof...(Cs));
    (out.layers.emplace_back(std::forward<Cs>(layers)), ...);
    return out;
}
template <class M>
Stack<M> stack(std::vector<Element<M>> layers) {
    return Stack<M>{StackProps{}, std::move(layers)};
}

// ---- rebinding a message-free subtree ----------------------------------------

namespace detail {

template <class To, class From>
std::vector<Element<To>> rebind_all(std::vector<Element<From>>&& from) {
    std::vector<Element<To>> out;
    out.reserve(from.size());
    for (auto& e : from) out.push_back(rebind<To>(std::move(e)));
    return out;
}

template <class To, class From>
Element<To> rebind(Element<From>&& element) {
    if constexpr (std::is_same_v<To, From>) {
        return std::move(element);
    } else {
        static_assert(std::is_same_v<From, NoMessage>, "one element tree holds one message type");
        return std::visit(
            [](auto&& w) -> Element<To> {
                using W = std::remove_cvref_t<decltype(w)>;
                if constexpr (std::is_same_v<W, Text> || std::is_same_v<W, Space>) {
                    return Element<To>(std::move(w));
                } else if constexpr (std::is_same_v<W, Button<From>>) {
                    return Element<To>(Button<To>{std::move(w.props), Box<Element<To>>(rebind<To>(std::move(*w.content))),
                                                  std::nullopt});
                } else if constexpr (std::is_same_v<W, TextInput<From>>) {
                    return Element<To>(TextInput<To>{std::move(w.props), nullptr, std::nullopt});
                } else if constexpr (std::is_same_v<W, PickList<From>>) {
                    return Element<To>(PickList<To>{std::move(w.props), {}});
                } else if constexpr (std::is_same_v<W, Scrollable<From>>) {
                    return Element<To>(
                        Scrollable<To>{std::move(w.props), Box<Element<To>>(rebind<To>(std::move(*w.content)))});
                } else if constexpr (std::is_same_v<W, Row<From>>) {
                    return Element<To>(Row<To>{std::move(w.props), rebind_all<To>(std::move(w.children))});
                } else if constexpr (std::is_same_v<W, Column<From>>) {
                    return Element<To>(Column<To>{std::move(w.props), rebind_all<To>(std::move(w.children))});
                } else if constexpr (std::is_same_v<W, Container<From>>) {
                    return Element<To>(
                        Container<To>{std::move(w.props), Box<Element<To>>(rebind<To>(std::move(*w.content)))});
                } else {
                    static_assert(std::is_same_v<W, Stack<From>>);
                    return Element<To>(Stack<To>{std::move(w.props), rebind_all<To>(std::move(w.layers))});
                }
            },
            std::move(element.node_));
    }
}

}  // namespace detail

// ---- lowering to the message-free tree ----------------------------------------

// What one interactive widget of a frame sends.
template <class Msg>
struct Handler {
    std::optional<Msg> press;
    Msg (*input)(std::string) = nullptr;
    std::optional<Msg> submit;
    std::vector<Msg> options;
};

// Moves the tree into its message-free form; messages go to `handlers`, which
// the nodes index.
template <class Msg>
Node lower(Element<Msg>&& element, std::vector<Handler<Msg>>& handlers) {
    return std::visit(
        [&](auto&& w) -> Node {
            using W = std::remove_cvref_t<decltype(w)>;
            Node node;
            if constexpr (std::is_same_v<W, Text> || std::is_same_v<W, Space>) {
                node.props = std::move(w.props);
            } else if constexpr (std::is_same_v<W, Button<Msg>>) {
                w.props.enabled = w.message.has_value();
                node.props = std::move(w.props);
                node.children.push_back(lower(std::move(*w.content), handlers));
                if (w.message) {
                    node.handler = static_cast<std::uint32_t>(handlers.size());
                    Handler<Msg> h;
                    h.press = std::move(w.message);
                    handlers.push_back(std::move(h));
                }
            } else if constexpr (std::is_same_v<W, TextInput<Msg>>) {
                w.props.enabled = w.input_message != nullptr;
                w.props.submits = w.submit_message.has_value();
                node.props = std::move(w.props);
                node.handler = static_cast<std::uint32_t>(handlers.size());
                Handler<Msg> h;
                h.input = w.input_message;
                h.submit = std::move(w.submit_message);
                handlers.push_back(std::move(h));
            } else if constexpr (std::is_same_v<W, PickList<Msg>>) {
                Handler<Msg> h;
                w.props.labels.clear();
                w.props.labels.reserve(w.options.size());
                h.options.reserve(w.options.size());
                for (auto& o : w.options) {
                    w.props.labels.push_back(std::move(o.label));
                    h.options.push_back(std::move(o.message));
                }
                node.props = std::move(w.props);
                node.handler = static_cast<std::uint32_t>(handlers.size());
                handlers.push_back(std::move(h));
            } else if constexpr (std::is_same_v<W, Scrollable<Msg>> || std::is_same_v<W, Container<Msg>>) {
                node.props = std::move(w.props);
                node.children.push_back(lower(std::move(*w.content), handlers));
            } else if constexpr (std::is_same_v<W, Row<Msg>> || std::is_same_v<W, Column<Msg>>) {
                node.props = std::move(w.props);
                node.children.reserve(w.children.size());
                for (auto& c : w.children) node.children.push_back(lower(std::move(c), handlers));
            } else {
                static_assert(std::is_same_v<W, Stack<Msg>>);
                node.props = std::move(w.props);
                node.children.reserve(w.layers.size());
                for (auto& c : w.layers) node.children.push_back(lower(std::move(c), handlers));
            }
            return node;
        },
        std::move(element.variant()));
}

// The message-free form of a copy, for layout and inspection.
template <class Msg>
Node lower_copy(const Element<Msg>& element) {
    std::vector<Handler<Msg>> handlers;
    return lower(Element<Msg>(element), handlers);
}

}  // namespace velorin::ui
