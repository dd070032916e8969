#pragma once

#include "ui/layout.hpp"
#include "ui/node.hpp"
#include "ui/qt/text.hpp"
#include "ui/qt/widgets.hpp"

#include <QRect>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

namespace velorin::ui::qt {

// Renders message-free trees with real widgets placed at the layout's
// rectangles, keeping them across frames: widgets are matched by position and
// kind, and only what differs from the previous frame is written, so focus,
// cursor, selection and scroll positions survive. Inside a scrollable only the
// nodes near the visible window get widgets, so a long list costs about what
// the visible part costs.
class Renderer {
public:
    Renderer(QWidget* root, WidgetEvents events);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void render(Node tree, const Theme& theme);
    // Lays the current tree out again at the root's size (after a resize).
    void relayout();

    [[nodiscard]] const Theme& theme() const { return shared_.theme; }
    // Rectangles relative to their parents' (see layout_relative).
    [[nodiscard]] const LayoutNode& layout() const { return layout_; }
    [[nodiscard]] const TextMeasurer& measurer() const { return measurer_; }
    // Widgets made since the renderer started; tests use it to see that an
    // equal tree creates nothing.
    [[nodiscard]] std::size_t widgets_created() const { return created_; }
    // Widget property writes since the renderer started.
    [[nodiscard]] std::size_t widget_writes() const { return writes_; }

private:
    struct RenderNode {
        NodeKind kind = NodeKind::Space;
        bool live = false;
        QWidget* widget = nullptr;
        QRect geometry;
        std::vector<RenderNode> children;
        // Columns inside a scrollable: the children that may hold widgets
        // (all others are culled), so a frame visits only the band's rows.
        std::size_t live_from = 0;
        std::size_t live_to = SIZE_MAX;
    };
    struct Context {
        QWidget* parent = nullptr;
        // Window position of the parent widget's origin.
        float origin_x = 0;
        float origin_y = 0;
        // Window position of the parent layout node (layout rectangles are relative to it).
        float layout_x = 0;
        float layout_y = 0;
        // Inside a scrollable: the band of window coordinates (unscrolled) to keep widgets for.
        bool culling = false;
        float band_top = 0;
        float band_bottom = 0;
        std::vector<QWidget*>* order = nullptr;
        bool* created = nullptr;
    };

    void refresh();
    void sync(RenderNode& rn, const Node* old, const Node& node, const LayoutNode& lay, Context& ctx);
    void sync_children(RenderNode& rn, const Node* old, const Node& node, const LayoutNode& lay, Context ctx);
    void sync_column_band(RenderNode& rn, const Node* old, const Node& node, const LayoutNode& lay, Context& ctx);
    QWidget* make(NodeKind kind, QWidget* parent);
    void destroy(RenderNode& rn);
    // Whether the widget is one of the node's or lies inside one.
    static bool holds(const RenderNode& rn, const QWidget* widget);
    void delete_now(RenderNode& rn);
    void restyle(RenderNode& rn);

    QWidget* root_;
    Shared shared_;
    QtTextMeasurer measurer_;
    std::optional<Node> tree_;
    LayoutNode layout_;
    RenderNode top_;
    bool syncing_ = false;
    std::size_t created_ = 0;
    std::size_t writes_ = 0;
    // The highest focus request an input has been given the focus for.
    std::uint64_t focus_granted_ = 0;
};

}  // namespace velorin::ui::qt
