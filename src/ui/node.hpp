#pragma once

#include "ui/defaults.hpp"
#include "ui/geometry.hpp"
#include "ui/style.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The message-free form of an element tree: what layout and the backend read.
// Element<Msg> (element.hpp) is what views build; lower() turns it into a Node
// and a table of the messages its widgets send.
namespace velorin::ui {

enum class Font : std::uint8_t { Default, Monospace };

// Word breaks only at spaces; WordOrGlyph also inside a word longer than the
// line. FirstLine keeps one line of the words that fit whole and leaves the
// rest out (nothing when the first word does not fit): a label that gives way
// without showing a cut word.
enum class Wrapping : std::uint8_t { None, Word, WordOrGlyph, FirstLine };

struct TextProps {
    std::string content;
    float size = kDefaultTextSize;
    // None: the enclosing button's or container's text colour, else the theme's.
    std::optional<Color> color;
    Font font = Font::Default;
    Length width = Shrink;
    Wrapping wrapping = Wrapping::Word;
    // Above 0: when its box is too narrow the text is drawn a pixel smaller at
    // a time, down to this size, before it is squeezed.
    float min_size = 0;

    bool operator==(const TextProps&) const = default;
};

struct ButtonProps {
    Padding padding = kButtonPadding;
    Length width = Shrink;
    Length height = Shrink;
    std::optional<ButtonStyle> style;
    // A button without a message is disabled.
    bool enabled = false;

    bool operator==(const ButtonProps&) const = default;
};

struct TextInputProps {
    std::string placeholder;
    std::string value;
    float size = kDefaultTextSize;
    Font font = Font::Default;
    Length width = Fill;
    Padding padding = kTextInputPadding;
    std::optional<TextInputStyle> style;
    // An input without an input message is read-only and drawn disabled.
    bool enabled = false;
    // Whether Enter submits; without a submit message Enter is passed on.
    bool submits = false;
    // Asks for the keyboard focus, as a count the application only raises:
    // the input takes the focus when the count passes every one met before,
    // so each request is met once and the user's later clicks stand. 0 asks nothing.
    std::uint64_t focus_request = 0;
    // The most characters (UTF-16 code units) the input takes: typing stops
    // there and a paste is cut, so a huge one never reaches the field.
    std::optional<std::size_t> max_length;

    bool operator==(const TextInputProps&) const = default;
};

struct PickListProps {
    std::vector<std::string> labels;
    std::optional<std::size_t> selected;
    std::string placeholder;
    float size = kDefaultTextSize;
    Font font = Font::Default;
    Length width = Shrink;
    Padding padding = kPickListPadding;
    std::optional<PickListStyle> style;

    bool operator==(const PickListProps&) const = default;
};

// Which end of its content a scrollable keeps to. Start: it opens at the top
// and stays where the user left it. End: it opens at the bottom and, while it
// is scrolled to the bottom, follows content added there (a log, a chat);
// scrolled up, it stays where the user left it.
enum class ScrollAnchor : std::uint8_t { Start, End };

// Where a scrollable stands: the content's offset at the top of the view and
// the view's height, in logical pixels.
struct ScrollPosition {
    float offset = 0;
    float viewport = 0;

    bool operator==(const ScrollPosition&) const = default;
};

// Scrolls vertically; its content is laid out with an unbounded height.
struct ScrollableProps {
    Length width = Shrink;
    Length height = Shrink;
    ScrollAnchor anchor = ScrollAnchor::Start;
    // What the scrollable shows (say, which buffer). When it changes the view
    // opens afresh at its anchor instead of keeping the old offset.
    std::uint64_t content_id = 0;
    // The application is told where the scrollable stands (on_scroll).
    bool reports_position = false;

    bool operator==(const ScrollableProps&) const = default;
};

struct RowProps {
    float spacing = 0;
    Padding padding;
    Length width = Shrink;
    Length height = Shrink;
    // Where children sit vertically.
    Alignment align_y = Alignment::Start;
    // When the children cannot all have what they need on one line, they flow
    // onto further lines (spacing apart), and the row grows downwards.
    bool wraps = false;

    bool operator==(const RowProps&) const = default;
};

struct ColumnProps {
    float spacing = 0;
    Padding padding;
    Length width = Shrink;
    Length height = Shrink;
    // Where children sit horizontally.
    Alignment align_x = Alignment::Start;

    bool operator==(const ColumnProps&) const = default;
};

struct ContainerProps {
    Length width = Shrink;
    Length height = Shrink;
    Padding padding;
    Alignment align_x = Alignment::Start;
    Alignment align_y = Alignment::Start;
    std::optional<ContainerStyle> style;
    // A Fixed side is then the least the container takes: when its content
    // needs a pixel or more beyond it, that side grows to the content, up to
    // the space offered.
    bool grows = false;

    bool operator==(const ContainerProps&) const = default;
};

struct SpaceProps {
    Length width = Shrink;
    Length height = Shrink;

    bool operator==(const SpaceProps&) const = default;
};

// Layers drawn over each other, the first at the bottom.
struct StackProps {
    Length width = Shrink;
    Length height = Shrink;

    bool operator==(const StackProps&) const = default;
};

// Holds the props of the rare, large widgets on the heap, so that nodes stay
// small and cheap to move in long lists.
template <class T>
class Boxed {
public:
    Boxed() : ptr_(std::make_unique<T>()) {}
    Boxed(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
    Boxed(const Boxed& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    [[nodiscard]] T& get() { return *ptr_; }
    [[nodiscard]] const T& get() const { return *ptr_; }
    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.ptr_ == *b.ptr_; }

private:
    std::unique_ptr<T> ptr_;
};

using NodeProps = std::variant<TextProps, ButtonProps, Boxed<TextInputProps>, Boxed<PickListProps>, ScrollableProps,
                               RowProps, ColumnProps, ContainerProps, SpaceProps, StackProps>;

namespace detail {
template <class P>
struct Stored {
    using type = P;
};
template <>
struct Stored<TextInputProps> {
    using type = Boxed<TextInputProps>;
};
template <>
struct Stored<PickListProps> {
    using type = Boxed<PickListProps>;
};
template <class P>
P& unbox(P& p) {
    return p;
}
template <class P>
const P& unbox(const P& p) {
    return p;
}
template <class P>
P& unbox(Boxed<P>& p) {
    return p.get();
}
template <class P>
const P& unbox(const Boxed<P>& p) {
    return p.get();
}
}  // namespace detail

// The props of kind P of a node, or null.
template <class P>
[[nodiscard]] P* props_if(NodeProps& props) {
    auto* stored = std::get_if<typename detail::Stored<P>::type>(&props);
    return stored ? &detail::unbox(*stored) : nullptr;
}
template <class P>
[[nodiscard]] const P* props_if(const NodeProps& props) {
    const auto* stored = std::get_if<typename detail::Stored<P>::type>(&props);
    return stored ? &detail::unbox(*stored) : nullptr;
}

enum class NodeKind : std::uint8_t { Text, Button, TextInput, PickList, Scrollable, Row, Column, Container, Space, Stack };

inline constexpr std::uint32_t kNoHandler = UINT32_MAX;

struct Node {
    NodeProps props;
    // One child for buttons, scrollables and containers; any number for rows,
    // columns and stacks; none for the others.
    std::vector<Node> children;
    // Index into the message table of the frame; not part of equality, since
    // what a widget sends never changes how it is drawn.
    std::uint32_t handler = kNoHandler;
    // Whether this node or one below it has a handler: renumbering skips the rest.
    bool has_handlers = false;
    // A digest of what layout reads in this subtree (texts, sizes, lengths,
    // spacing; not colours, styles or handlers), made by seal() when the
    // builder finishes the node; 0 when not made. Layout takes a subtree whose
    // digest equals last frame's as unchanged without walking it.
    std::uint64_t digest = 0;

    [[nodiscard]] NodeKind kind() const { return static_cast<NodeKind>(props.index()); }
    // The props of kind P; the node must be of that kind.
    template <class P>
    [[nodiscard]] const P& as() const {
        return *props_if<P>(props);
    }
    bool operator==(const Node& other) const { return props == other.props && children == other.children; }
};

// Makes the node's digest from its props and its children's digests; stays 0
// when a child has none. Call it once the node and its children are final.
void seal(Node& node);

}  // namespace velorin::ui
