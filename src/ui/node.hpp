#pragma once

#include "ui/defaults.hpp"
#include "ui/geometry.hpp"
#include "ui/style.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The message-free form of an element tree: what layout and the backend read.
// Element<Msg> (element.hpp) is what views build; lower() turns it into a Node
// and a table of the messages its widgets send.
namespace velorin::ui {

enum class Font : std::uint8_t { Default, Monospace };

// Word breaks only at spaces; WordOrGlyph also inside a word longer than the line.
enum class Wrapping : std::uint8_t { None, Word, WordOrGlyph };

struct TextProps {
    std::string content;
    float size = kDefaultTextSize;
    // None: the enclosing button's or container's text colour, else the theme's.
    std::optional<Color> color;
    Font font = Font::Default;
    Length width = Shrink;
    Wrapping wrapping = Wrapping::Word;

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

// Scrolls vertically; its content is laid out with an unbounded height.
struct ScrollableProps {
    Length width = Shrink;
    Length height = Shrink;

    bool operator==(const ScrollableProps&) const = default;
};

struct RowProps {
    float spacing = 0;
    Padding padding;
    Length width = Shrink;
    Length height = Shrink;
    // Where children sit vertically.
    Alignment align_y = Alignment::Start;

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

using NodeProps = std::variant<TextProps, ButtonProps, TextInputProps, PickListProps, ScrollableProps, RowProps,
                               ColumnProps, ContainerProps, SpaceProps, StackProps>;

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

    [[nodiscard]] NodeKind kind() const { return static_cast<NodeKind>(props.index()); }
    template <class P>
    [[nodiscard]] const P& as() const {
        return std::get<P>(props);
    }
    bool operator==(const Node& other) const { return props == other.props && children == other.children; }
};

}  // namespace velorin::ui
