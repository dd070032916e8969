#pragma once

#include "ui/geometry.hpp"
#include "ui/node.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace velorin::ui {

// Measures text for layout. Heights are whole lines of line_height(size); with
// a maximum width the text wraps at it (by `wrapping`), without one it is one
// line per line break. FirstLine is one line high, as wide as the words that
// fit whole (0 when the first does not). `size` is already the drawn size.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    [[nodiscard]] virtual Size measure(std::string_view text, Font font, float size, std::optional<float> max_width,
                                       Wrapping wrapping) const = 0;
};

// The rectangle of one node and of its children, in window coordinates. The
// content of a scrollable is placed as if scrolled to the top. Text boxes are
// whole pixels wide and a text is measured at the width of its box, so the
// backend, which rounds edges to whole pixels, draws the lines measured.
struct LayoutNode {
    Rect bounds;
    std::vector<LayoutNode> children;
    // Scrollables: the size of their content, and whether it overflows (the
    // scrollbar shows). The content is always kScrollbarWidth narrower than the
    // scrollable: the bar's gutter at the right.
    Size content;
    bool scrollbar = false;
    // The space the node was offered; a subtree equal to last frame's that is
    // offered the same space keeps its layout.
    Size offered;
    // The lengths the node asks for once its children's fills are taken in:
    // kept so that an unchanged subtree need not be walked to find them.
    Length fluid_width = Shrink;
    Length fluid_height = Shrink;
    // What the node's content needs to be shown whole: more than `bounds`
    // where it is squeezed (a label cut, children that overflow).
    Size need;
    // Texts: the size they are drawn at (below their own when they stepped down to fit).
    float text_size = 0;
    // Wrapping rows: whether the children were laid out in more than one line.
    bool wrapped = false;

    [[nodiscard]] bool squeezed() const {
        return need.width > bounds.width + 0.5f || need.height > bounds.height + 0.5f;
    }
    bool operator==(const LayoutNode&) const = default;
};

// Lays the tree out in a window of the given size. With the previous frame's
// tree and layout, subtrees that did not change and are offered the same
// space are taken over from it instead of being measured again (the previous
// layout is consumed).
[[nodiscard]] LayoutNode layout(const Node& root, Size window, const TextMeasurer& measurer,
                                const Node* previous = nullptr, LayoutNode* previous_layout = nullptr);

// The same with every rectangle relative to its parent's (the root's to the
// window), the form the backend keeps between frames; `previous_layout` is
// in that form too.
[[nodiscard]] LayoutNode layout_relative(const Node& root, Size window, const TextMeasurer& measurer,
                                         const Node* previous = nullptr, LayoutNode* previous_layout = nullptr);

}  // namespace velorin::ui
