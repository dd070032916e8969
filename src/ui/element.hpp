#pragma once

#include "ui/node.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// An element is its message-free node tree (node.hpp: what layout and the
// backend read) plus the table of the messages its widgets send, which the
// nodes index. Widgets that send nothing yet (a text, a button without
// on_press) have the message type NoMessage and fit into a tree of any type.
namespace velorin::ui {

// The message type of a subtree that sends nothing; it has no values.
struct NoMessage {
    NoMessage() = delete;
    bool operator==(const NoMessage&) const = default;
};

// What one interactive widget sends.
template <class Msg>
struct Handler {
    // Buttons: sent on press.
    std::optional<Msg> press;
    // Text inputs: the message for the whole new text after an edit, and the one sent on Enter.
    Msg (*input)(std::string) = nullptr;
    std::optional<Msg> submit;
    // Pick lists: the message of each option.
    std::vector<Msg> options;
    // Scrollables: the message for where the view now stands.
    Msg (*scroll)(ScrollPosition) = nullptr;

    bool operator==(const Handler& other) const {
        return press == other.press && input == other.input && submit == other.submit && options == other.options &&
               scroll == other.scroll;
    }
};

namespace detail {

inline void shift_handlers(Node& node, std::uint32_t offset) {
    if (!node.has_handlers) return;
    if (node.handler != kNoHandler) node.handler += offset;
    for (Node& c : node.children) shift_handlers(c, offset);
}

// Equal nodes, handler indices included.
inline bool same_tree(const Node& a, const Node& b) {
    if (a.handler != b.handler || a.props != b.props || a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!same_tree(a.children[i], b.children[i])) return false;
    }
    return true;
}

}  // namespace detail

template <class Msg>
class Element;

template <class P, class Msg>
class Widget;

namespace detail {

template <class T>
struct MessageOf {
    using type = NoMessage;
};
template <class T>
    requires requires { typename T::message_type; }
struct MessageOf<T> {
    using type = typename T::message_type;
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

}  // namespace detail

// The message type a widget value sends (NoMessage for texts and spaces).
template <class W>
using message_of_t = typename detail::MessageOf<std::remove_cvref_t<W>>::type;

template <class W, class Msg>
concept FitsInto = std::is_same_v<message_of_t<W>, Msg> || std::is_same_v<message_of_t<W>, NoMessage>;

template <class Msg>
class Element {
public:
    using message_type = Msg;

    // An empty space.
    Element() : node_{.props = SpaceProps{}, .children = {}, .handler = kNoHandler, .has_handlers = false} {}

    // Any widget whose messages are Msg, or that sends none.
    template <class W>
        requires(!std::is_same_v<std::remove_cvref_t<W>, Element> && FitsInto<W, Msg>)
    Element(W&& widget)  // NOLINT(google-explicit-constructor)
        : node_(std::forward<W>(widget).take_node()) {
        if constexpr (std::is_same_v<message_of_t<W>, Msg>) handlers_ = std::forward<W>(widget).handlers;
        // An element is final: its digest can be made now.
        seal(node_);
    }

    [[nodiscard]] const Node& node() const { return node_; }
    [[nodiscard]] NodeKind kind() const { return node_.kind(); }
    [[nodiscard]] const std::vector<Handler<Msg>>& handlers() const { return handlers_; }
    // What a node of this tree sends, or null.
    [[nodiscard]] const Handler<Msg>* handler(const Node& node) const {
        return node.handler < handlers_.size() ? &handlers_[node.handler] : nullptr;
    }

    // For building: the node, moved or copied out.
    Node take_node() && { return std::move(node_); }
    const Node& take_node() const& { return node_; }
    Node& node_ref() { return node_; }
    const Node& node_ref() const { return node_; }
    std::vector<Handler<Msg>>& handlers_ref() { return handlers_; }
    const std::vector<Handler<Msg>>& handlers_ref() const { return handlers_; }

    // Moves the tree out: the backend keeps the node, the runtime the table.
    Node release(std::vector<Handler<Msg>>& handlers) && {
        handlers = std::move(handlers_);
        if (node_.digest == 0) seal(node_);
        return std::move(node_);
    }

    friend bool operator==(const Element& a, const Element& b) {
        return a.handlers_ == b.handlers_ && detail::same_tree(a.node_, b.node_);
    }

private:
    Node node_;
    std::vector<Handler<Msg>> handlers_;
};

// A widget under construction: its node (with props P) and handler table.
template <class P, class Msg>
class Widget {
public:
    using message_type = Msg;

    Widget()
        : node{.props = NodeProps(std::in_place_type<typename detail::Stored<P>::type>),
               .children = {},
               .handler = kNoHandler,
               .has_handlers = false} {}

    [[nodiscard]] P& props() { return *props_if<P>(node.props); }
    Node take_node() && { return std::move(node); }
    const Node& take_node() const& { return node; }
    Node& node_ref() { return node; }
    const Node& node_ref() const { return node; }
    [[nodiscard]] const P& props() const { return *props_if<P>(node.props); }

    Node node;
    std::vector<Handler<Msg>> handlers;

    // Appends a child subtree, renumbering its handlers after ours.
    template <class C>
    void adopt(C&& child) {
        if constexpr (std::is_rvalue_reference_v<C&&>) {
            node.children.push_back(std::move(child.node_ref()));
        } else {
            node.children.push_back(child.node_ref());
        }
        // An adopted child is final; its digest feeds the parent's when that one is done.
        if (node.children.back().digest == 0) seal(node.children.back());
        node.has_handlers = node.has_handlers || node.children.back().has_handlers;
        if constexpr (std::is_same_v<message_of_t<C>, Msg>) {
            auto& theirs = handlers_of(child);
            if (!theirs.empty()) {
                detail::shift_handlers(node.children.back(), static_cast<std::uint32_t>(handlers.size()));
                if constexpr (std::is_rvalue_reference_v<C&&>) {
                    for (auto& x : theirs) handlers.push_back(std::move(x));
                } else {
                    for (const auto& x : theirs) handlers.push_back(x);
                }
            }
        }
    }

protected:
    template <class C>
    static auto& handlers_of(C& child) {
        if constexpr (requires { child.handlers_ref(); }) {
            return child.handlers_ref();
        } else {
            return child.handlers;
        }
    }

    // The same widget with another message type; only a message-free one can change.
    template <class To, class Self>
    static Self rebound(Widget&& from) {
        Self out;
        out.node = std::move(from.node);
        if constexpr (std::is_same_v<To, Msg>) {
            out.handlers = std::move(from.handlers);
        } else {
            static_assert(std::is_same_v<Msg, NoMessage>, "one element tree holds one message type");
        }
        return out;
    }

    std::uint32_t own_handler() {
        if (node.handler == kNoHandler) {
            node.handler = static_cast<std::uint32_t>(handlers.size());
            node.has_handlers = true;
            handlers.emplace_back();
        }
        return node.handler;
    }

    template <class P2, class M2>
    friend class Widget;
};


// Fluent setters for both temporaries (`ui::text("a").size(12)`) and named values.
#define VELORIN_UI_SETTER(Self, name, Type, field) \
    Self&& name(Type v)&& {                          \
        this->props().field = std::move(v);          \
        return std::move(*this);                     \
    }                                                \
    Self& name(Type v)& {                            \
        this->props().field = std::move(v);          \
        return *this;                                \
    }

struct Text : Widget<TextProps, NoMessage> {
    VELORIN_UI_SETTER(Text, size, float, size)
    VELORIN_UI_SETTER(Text, color, std::optional<Color>, color)
    VELORIN_UI_SETTER(Text, font, Font, font)
    VELORIN_UI_SETTER(Text, width, Length, width)
    VELORIN_UI_SETTER(Text, wrapping, Wrapping, wrapping)
    VELORIN_UI_SETTER(Text, min_size, float, min_size)
};

struct Space : Widget<SpaceProps, NoMessage> {
    VELORIN_UI_SETTER(Space, width, Length, width)
    VELORIN_UI_SETTER(Space, height, Length, height)
};

template <class Msg>
struct Button : Widget<ButtonProps, Msg> {
    VELORIN_UI_SETTER(Button, padding, Padding, padding)
    VELORIN_UI_SETTER(Button, width, Length, width)
    VELORIN_UI_SETTER(Button, height, Length, height)
    VELORIN_UI_SETTER(Button, style, std::optional<ButtonStyle>, style)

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
        Button<M> out = Widget<ButtonProps, Msg>::template rebound<M, Button<M>>(std::move(*this));
        if (message) {
            out.handlers[out.own_handler()].press = std::move(message);
            out.props().enabled = true;
        }
        return out;
    }

    template <class P2, class M2>
    friend class Widget;
    template <class M2>
    friend struct Button;
};

template <class Msg>
struct TextInput : Widget<TextInputProps, Msg> {
    VELORIN_UI_SETTER(TextInput, size, float, size)
    VELORIN_UI_SETTER(TextInput, font, Font, font)
    VELORIN_UI_SETTER(TextInput, width, Length, width)
    VELORIN_UI_SETTER(TextInput, padding, Padding, padding)
    VELORIN_UI_SETTER(TextInput, style, std::optional<TextInputStyle>, style)
    VELORIN_UI_SETTER(TextInput, focus_request, std::uint64_t, focus_request)
    VELORIN_UI_SETTER(TextInput, max_length, std::optional<std::size_t>, max_length)

    // Every edit sends fn's message for the whole new text; without it the input is read-only.
    template <class M>
    TextInput<M> on_input(M (*fn)(std::string)) && {
        TextInput<M> out = Widget<TextInputProps, Msg>::template rebound<M, TextInput<M>>(std::move(*this));
        if (fn) {
            out.handlers[out.own_handler()].input = fn;
            out.props().enabled = true;
        }
        return out;
    }
    // Sent on Enter.
    template <class M>
    TextInput<M> on_submit(M message) && {
        return std::move(*this).template on_submit_maybe<M>(std::optional<M>(std::move(message)));
    }
    template <class M>
    TextInput<M> on_submit_maybe(std::optional<M> message) && {
        TextInput<M> out = Widget<TextInputProps, Msg>::template rebound<M, TextInput<M>>(std::move(*this));
        if (message) {
            out.handlers[out.own_handler()].submit = std::move(message);
            out.props().submits = true;
        }
        return out;
    }

    template <class M2>
    friend struct TextInput;
};

template <class Msg>
struct PickOption {
    std::string label;
    Msg message;

    bool operator==(const PickOption&) const = default;
};

template <class Msg>
struct PickList : Widget<PickListProps, Msg> {
    VELORIN_UI_SETTER(PickList, placeholder, std::string, placeholder)
    VELORIN_UI_SETTER(PickList, size, float, size)
    VELORIN_UI_SETTER(PickList, font, Font, font)
    VELORIN_UI_SETTER(PickList, width, Length, width)
    VELORIN_UI_SETTER(PickList, padding, Padding, padding)
    VELORIN_UI_SETTER(PickList, style, std::optional<PickListStyle>, style)
};

template <class Msg>
struct Scrollable : Widget<ScrollableProps, Msg> {
    VELORIN_UI_SETTER(Scrollable, width, Length, width)
    VELORIN_UI_SETTER(Scrollable, height, Length, height)
    VELORIN_UI_SETTER(Scrollable, anchor, ScrollAnchor, anchor)
    VELORIN_UI_SETTER(Scrollable, content_id, std::uint64_t, content_id)

    // Opens at the newest (last) content and follows what is added while scrolled to it.
    Scrollable&& anchor_bottom() && { return std::move(*this).anchor(ScrollAnchor::End); }
    Scrollable& anchor_bottom() & { return anchor(ScrollAnchor::End); }

    // Sends fn's message whenever the view's offset or height changes (once
    // the window has drawn it), so a view can build only what shows.
    template <class M>
    Scrollable<M> on_scroll(M (*fn)(ScrollPosition)) && {
        Scrollable<M> out = Widget<ScrollableProps, Msg>::template rebound<M, Scrollable<M>>(std::move(*this));
        if (fn) {
            out.handlers[out.own_handler()].scroll = fn;
            out.props().reports_position = true;
        }
        return out;
    }

    template <class M2>
    friend struct Scrollable;
};

template <class Msg>
struct Container : Widget<ContainerProps, Msg> {
    VELORIN_UI_SETTER(Container, width, Length, width)
    VELORIN_UI_SETTER(Container, height, Length, height)
    VELORIN_UI_SETTER(Container, padding, Padding, padding)
    VELORIN_UI_SETTER(Container, align_x, Alignment, align_x)
    VELORIN_UI_SETTER(Container, align_y, Alignment, align_y)
    VELORIN_UI_SETTER(Container, style, std::optional<ContainerStyle>, style)
    VELORIN_UI_SETTER(Container, grows, bool, grows)

    Container&& center_x() && { return std::move(*this).align_x(Alignment::Center); }
    Container&& center_y() && { return std::move(*this).align_y(Alignment::Center); }
    // Both axes.
    Container&& center() && { return std::move(*this).align_x(Alignment::Center).align_y(Alignment::Center); }
};

// Rows, columns and stacks take children with push(); a child's messages must
// be the row's (or none).
#define VELORIN_UI_PUSH(Self)                     \
    template <class C>                            \
        requires FitsInto<C, Msg>                 \
    Self&& push(C&& child)&& {                    \
        this->adopt(std::forward<C>(child));      \
        return std::move(*this);                  \
    }                                             \
    template <class C>                            \
        requires FitsInto<C, Msg>                 \
    Self& push(C&& child)& {                      \
        this->adopt(std::forward<C>(child));      \
        return *this;                             \
    }                                             \
    void reserve(std::size_t n) { this->node.children.reserve(n); }

template <class Msg>
struct Row : Widget<RowProps, Msg> {
    VELORIN_UI_SETTER(Row, spacing, float, spacing)
    VELORIN_UI_SETTER(Row, padding, Padding, padding)
    VELORIN_UI_SETTER(Row, width, Length, width)
    VELORIN_UI_SETTER(Row, height, Length, height)
    VELORIN_UI_SETTER(Row, align_y, Alignment, align_y)
    VELORIN_UI_SETTER(Row, wraps, bool, wraps)
    VELORIN_UI_PUSH(Row)
};

template <class Msg>
struct Column : Widget<ColumnProps, Msg> {
    VELORIN_UI_SETTER(Column, spacing, float, spacing)
    VELORIN_UI_SETTER(Column, padding, Padding, padding)
    VELORIN_UI_SETTER(Column, width, Length, width)
    VELORIN_UI_SETTER(Column, height, Length, height)
    VELORIN_UI_SETTER(Column, align_x, Alignment, align_x)
    VELORIN_UI_PUSH(Column)
};

template <class Msg>
struct Stack : Widget<StackProps, Msg> {
    VELORIN_UI_SETTER(Stack, width, Length, width)
    VELORIN_UI_SETTER(Stack, height, Length, height)
    VELORIN_UI_PUSH(Stack)
};

#undef VELORIN_UI_SETTER
#undef VELORIN_UI_PUSH

// ---- builders -------------------------------------------------------------

inline Text text(std::string content) {
    Text t;
    t.props().content = std::move(content);
    return t;
}

inline Space space() { return Space{}; }
inline Space horizontal_space() { return Space{}.width(Fill); }
inline Space vertical_space() { return Space{}.height(Fill); }

namespace detail {
template <class W, class C>
W with_child(C&& content) {
    W w;
    w.node.children.reserve(1);
    w.adopt(std::forward<C>(content));
    return w;
}
}  // namespace detail

template <class C, class M = message_of_t<C>>
Button<M> button(C&& content) {
    return detail::with_child<Button<M>>(std::forward<C>(content));
}

inline TextInput<NoMessage> text_input(std::string placeholder, std::string value) {
    TextInput<NoMessage> t;
    t.props().placeholder = std::move(placeholder);
    t.props().value = std::move(value);
    return t;
}

// Shows the option labels; choosing option i sends options[i].message.
template <class M>
PickList<M> pick_list(std::vector<PickOption<M>> options, std::optional<std::size_t> selected) {
    PickList<M> p;
    p.props().selected = selected;
    p.props().labels.reserve(options.size());
    Handler<M> h;
    h.options.reserve(options.size());
    for (auto& o : options) {
        p.props().labels.push_back(std::move(o.label));
        h.options.push_back(std::move(o.message));
    }
    p.node.handler = 0;
    p.node.has_handlers = true;
    p.handlers.push_back(std::move(h));
    return p;
}

template <class C, class M = message_of_t<C>>
Scrollable<M> scrollable(C&& content) {
    return detail::with_child<Scrollable<M>>(std::forward<C>(content));
}

template <class C, class M = message_of_t<C>>
Container<M> container(C&& content) {
    return detail::with_child<Container<M>>(std::forward<C>(content));
}

// row(a, b, c) takes the message type of its children; row<Msg>() starts empty.
template <class M = void, class... Cs>
auto row(Cs&&... children) {
    using R = std::conditional_t<std::is_void_v<M>, typename detail::CommonOf<message_of_t<Cs>...>::type, M>;
    Row<R> out;
    out.reserve(sizeof...(Cs));
    (out.push(std::forward<Cs>(children)), ...);
    return out;
}

template <class M = void, class... Cs>
auto column(Cs&&... children) {
    using R = std::conditional_t<std::is_void_v<M>, typename detail::CommonOf<message_of_t<Cs>...>::type, M>;
    Column<R> out;
    out.reserve(sizeof...(Cs));
    (out.push(std::forward<Cs>(children)), ...);
    return out;
}

template <class M = void, class... Cs>
auto stack(Cs&&... layers) {
    using R = std::conditional_t<std::is_void_v<M>, typename detail::CommonOf<message_of_t<Cs>...>::type, M>;
    Stack<R> out;
    out.reserve(sizeof...(Cs));
    (out.push(std::forward<Cs>(layers)), ...);
    return out;
}

// Rows, columns and stacks of a list built elsewhere.
namespace detail {
template <class Out, class M>
Out from_list(std::vector<Element<M>> children) {
    Out out;
    out.reserve(children.size());
    for (auto& c : children) out.push(std::move(c));
    return out;
}
}  // namespace detail

template <class M>
Row<M> row(std::vector<Element<M>> children) {
    return detail::from_list<Row<M>>(std::move(children));
}
template <class M>
Column<M> column(std::vector<Element<M>> children) {
    return detail::from_list<Column<M>>(std::move(children));
}
template <class M>
Stack<M> stack(std::vector<Element<M>> layers) {
    return detail::from_list<Stack<M>>(std::move(layers));
}

// ---- reading trees (tests, the runtime) --------------------------------------

// The message-free tree and the handler table of an element.
template <class Msg>
Node lower(Element<Msg>&& element, std::vector<Handler<Msg>>& handlers) {
    return std::move(element).release(handlers);
}

template <class Msg>
Node lower_copy(const Element<Msg>& element) {
    return element.node();
}

// Every text content under a node, in order (a button's label, say).
inline void collect_texts(const Node& node, std::vector<std::string>& out) {
    if (const auto* t = std::get_if<TextProps>(&node.props)) out.push_back(t->content);
    for (const Node& c : node.children) collect_texts(c, out);
}
inline std::string label_of(const Node& node) {
    std::vector<std::string> texts;
    collect_texts(node, texts);
    std::string out;
    for (const auto& t : texts) out += t;
    return out;
}

// Nodes of a kind, in pre-order.
inline void find_all(const Node& node, NodeKind kind, std::vector<const Node*>& out) {
    if (node.kind() == kind) out.push_back(&node);
    for (const Node& c : node.children) find_all(c, kind, out);
}
inline std::vector<const Node*> find_all(const Node& node, NodeKind kind) {
    std::vector<const Node*> out;
    find_all(node, kind, out);
    return out;
}

// The first button whose texts read `label`, or null.
inline const Node* find_button(const Node& root, std::string_view label) {
    for (const Node* b : find_all(root, NodeKind::Button)) {
        if (label_of(*b) == label) return b;
    }
    return nullptr;
}

}  // namespace velorin::ui
