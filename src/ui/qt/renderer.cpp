/*
 * Keeps a tree of real Qt widgets matched to the UI's node tree across frames. render() stores the
 * new tree, lays it out at the root's size and walks the new tree beside the old one in sync(),
 * which reuses a widget whose position and kind still match and writes only changed geometry and
 * props. Nodes without a widget pass their children to the nearest ancestor widget. Inside a
 * scrollable, columns visit only rows near the visible band. refresh() and relayout() run the same
 * walk with the stored tree as both the old and the new one.
 */
#include "ui/qt/renderer.hpp"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velorin::ui::qt {

namespace {

// An example with a zero origin: x 10.4 and width 10.4 give edges 10 and 21, so the width is 11. A
// neighbour that starts at 20.8 also starts at 21.
QRect to_qrect(const Rect& r, float origin_x, float origin_y) {
    // Edges are rounded, not sizes, so neighbours stay flush.
    const int x0 = static_cast<int>(std::lround(r.x - origin_x));
    const int y0 = static_cast<int>(std::lround(r.y - origin_y));
    const int x1 = static_cast<int>(std::lround(r.x + r.width - origin_x));
    const int y1 = static_cast<int>(std::lround(r.y + r.height - origin_y));
    // Sizes are clamped at 0 when rounding or the layout gives a far edge before the near one.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

Renderer::Renderer(QWidget* root, WidgetEvents events) : root_(root) { shared_.events = std::move(events); }

// The widgets are deleted at once rather than through deleteLater. A widget's own child widgets go
// with it.
Renderer::~Renderer() { delete_now(top_); }

void Renderer::render(Node tree, const Theme& theme) {
    // The theme is compared before it is replaced, so a frame with an equal theme skips the
    // restyle walk below.
    const bool restyled = theme != shared_.theme;
    shared_.theme = theme;
    // The old tree stays alive until sync() has compared every node's props and handler against
    // it.
    std::optional<Node> old = std::move(tree_);
    tree_ = std::move(tree);
    LayoutNode previous = std::move(layout_);
    layout_ = layout_relative(*tree_, Size{static_cast<float>(root_->width()), static_cast<float>(root_->height())},
                              measurer_, old ? &*old : nullptr, &previous);
    std::vector<QWidget*> order;
    bool created = false;
    Context ctx{.parent = root_, .order = &order, .created = &created};
    // refresh() returns at once while this is set, so a callback that fires during the walk cannot
    // start a second walk over a half-synced tree.
    syncing_ = true;
    sync(top_, old ? &*old : nullptr, *tree_, layout_, ctx);
    syncing_ = false;
    // New Qt child widgets stack above their siblings. Raising each widget in tree order puts
    // later nodes on top again. This is needed only when a widget was made.
    if (created) {
        for (QWidget* w : order) w->raise();
    }
    if (restyled) {
        restyle(top_);
        root_->update();
    }
}

void Renderer::relayout() {
    if (!tree_) return;
    LayoutNode previous = std::move(layout_);
    layout_ = layout_relative(*tree_, Size{static_cast<float>(root_->width()), static_cast<float>(root_->height())},
                              measurer_, &*tree_, &previous);
    refresh();
}

void Renderer::refresh() {
    // The stored tree is passed as both old and new, so props are written only to freshly made
    // widgets. Only geometry and the rows culled or kept by the scroll band change.
    if (syncing_ || !tree_) return;
    std::vector<QWidget*> order;
    bool created = false;
    Context ctx{.parent = root_, .order = &order, .created = &created};
    syncing_ = true;
    sync(top_, &*tree_, *tree_, layout_, ctx);
    syncing_ = false;
    if (created) {
        for (QWidget* w : order) w->raise();
    }
}

// Any kind not listed gets no widget. sync() then treats the node as a group whose children go
// into the parent's widget.
QWidget* Renderer::make(NodeKind kind, QWidget* parent) {
    ++created_;
    QWidget* w = nullptr;
    switch (kind) {
        case NodeKind::Text: w = new TextView(parent); break;
        case NodeKind::Button: w = new ButtonView(parent, shared_); break;
        case NodeKind::Container: w = new ContainerView(parent, shared_); break;
        case NodeKind::TextInput: w = new InputView(parent, shared_); break;
        case NodeKind::PickList: w = new PickListView(parent, shared_); break;
        // The scroll view calls refresh() so that scrolling moves the band and re-syncs which rows
        // hold widgets.
        case NodeKind::Scrollable: w = new ScrollView(parent, shared_, [this] { refresh(); }); break;
        default: return nullptr;
    }
    // A child made after its parent is already visible stays hidden until shown.
    w->show();
    return w;
}

void Renderer::sync(RenderNode& rn, const Node* old, const Node& node, const LayoutNode& lay, Context& ctx) {
    // Layout rectangles are relative to the parent layout node. A parent at window x 100 and a
    // child at 8 put the child at window x 108.
    const Rect bounds{ctx.layout_x + lay.bounds.x, ctx.layout_y + lay.bounds.y, lay.bounds.width, lay.bounds.height};
    // The band is in unscrolled window coordinates. With band_top at 50, a node whose bottom is 40
    // loses its widget.
    if (ctx.culling && (bounds.bottom() < ctx.band_top || bounds.y > ctx.band_bottom)) {
        if (rn.live) destroy(rn);
        return;
    }
    // A widget of a different kind cannot take the new props, so it is replaced.
    if (rn.live && rn.kind != node.kind()) destroy(rn);
    const bool fresh = !rn.live;
    if (fresh) {
        rn.kind = node.kind();
        rn.live = true;
        rn.geometry = QRect();
        rn.children.clear();
        rn.live_from = 0;
        rn.live_to = 0;
        rn.widget = make(rn.kind, ctx.parent);
        if (rn.widget) *ctx.created = true;
        // A new widget has none of the old props, so it is treated as having no old node and gets
        // every prop written.
        old = nullptr;
    }
    const bool changed = !old || old->props != node.props || old->handler != node.handler;
    if (rn.widget) {
        ctx.order->push_back(rn.widget);
        // Geometry is relative to the parent widget's origin. For a child of a widgetless group,
        // that origin is an ancestor's, not the group's own layout position.
        const QRect g = to_qrect(bounds, ctx.origin_x, ctx.origin_y);
        const bool moved = g != rn.geometry;
        if (moved) {
            rn.widget->setGeometry(g);
            rn.geometry = g;
            ++writes_;
        }
        if (changed) {
            ++writes_;
            switch (rn.kind) {
                case NodeKind::Text: static_cast<TextView*>(rn.widget)->set_props(node.as<TextProps>()); break;
                case NodeKind::Button:
                    static_cast<ButtonView*>(rn.widget)->set_props(node.as<ButtonProps>(), node.handler);
                    break;
                case NodeKind::Container:
                    static_cast<ContainerView*>(rn.widget)->set_props(node.as<ContainerProps>());
                    break;
                case NodeKind::TextInput: {
                    const auto& input = node.as<TextInputProps>();
                    auto* view = static_cast<InputView*>(rn.widget);
                    view->set_props(input, node.handler);
                    // Kept by the renderer, not the widget: an input made again
                    // (another layout, a dialog opened) does not ask twice.
                    if (input.focus_request > focus_granted_) {
                        focus_granted_ = input.focus_request;
                        view->line_edit()->setFocus(Qt::OtherFocusReason);
                    }
                    break;
                }
                case NodeKind::PickList:
                    static_cast<PickListView*>(rn.widget)->set_props(node.as<PickListProps>(), node.handler);
                    break;
                default: break;
            }
        }
        if (rn.kind == NodeKind::Scrollable) {
            auto* scroll = static_cast<ScrollView*>(rn.widget);
            // The scrollbar's width is taken from the viewport, never below 0.
            const QSize viewport(std::max(0, g.width() - static_cast<int>(kScrollbarWidth)), g.height());
            const int content_h = static_cast<int>(std::ceil(lay.content.height));
            const auto& scroll_props = node.as<ScrollableProps>();
            // Position reports go to the handler only when the props ask for them.
            scroll->set_reporting(scroll_props.reports_position ? node.handler : kNoHandler);
            scroll->set_extent(viewport, content_h, lay.scrollbar, scroll_props);
            // An example: bounds y 100, height 400 and offset 1000 give a band from 1000 to 1600.
            // The content widget is placed at the scrollable's origin, and scrolling moves the
            // content rather than the band's coordinates.
            Context inner{.parent = scroll->content(),
                          .origin_x = bounds.x,
                          .origin_y = bounds.y,
                          .layout_x = bounds.x,
                          .layout_y = bounds.y,
                          .culling = true,
                          // A quarter page either side: scrolling makes the next rows at once.
                          .band_top = bounds.y + static_cast<float>(scroll->offset()) - bounds.height / 4,
                          .band_bottom = bounds.y + static_cast<float>(scroll->offset()) + bounds.height * 5 / 4};
            sync_children(rn, old, node, lay, inner);
            return;
        }
        // The children's widgets belong to this widget, so their origin becomes this node's
        // position.
        Context inner{.parent = rn.widget,
                      .origin_x = bounds.x,
                      .origin_y = bounds.y,
                      .layout_x = bounds.x,
                      .layout_y = bounds.y,
                      .culling = ctx.culling,
                      .band_top = ctx.band_top,
                      .band_bottom = ctx.band_bottom};
        sync_children(rn, old, node, lay, inner);
        return;
    }
    // Rows, columns, stacks and spaces have no widget: their children sit in the parent's.
    const std::size_t n = node.children.size();
    // Trailing children dropped from the tree lose their widgets before the vector shrinks.
    if (rn.children.size() > n) {
        for (std::size_t i = n; i < rn.children.size(); ++i) destroy(rn.children[i]);
        rn.children.resize(n);
    }
    rn.children.resize(n);
    // The parent widget, its origin, and the order and created flag stay the caller's. The
    // children's widgets are raised along with their parent widget's other children, and only the
    // layout offset moves to this group.
    Context inner = ctx;
    inner.layout_x = bounds.x;
    inner.layout_y = bounds.y;
    // (A negative spacing could let rows overlap out of order.)
    if (ctx.culling && rn.kind == NodeKind::Column && node.as<ColumnProps>().spacing >= 0) {
        sync_column_band(rn, old, node, lay, inner);
        return;
    }
    // A column synced here outside the band path visits every row, so a later band sync treats the
    // whole range as possibly live.
    rn.live_from = 0;
    rn.live_to = SIZE_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        const Node* o = old && i < old->children.size() ? &old->children[i] : nullptr;
        // A stack layer above the bottom one that had no widget before this frame is a layer
        // appearing now.
        const bool covering = rn.kind == NodeKind::Stack && i > 0 && !rn.children[i].live;
        sync(rn.children[i], o, node.children[i], lay.children[i], inner);
        // Keys never reach an input that a new layer covers (a dialog over the
        // main layout): the focus goes back to the window.
        if (covering) {
            QWidget* focus = QApplication::focusWidget();
            for (std::size_t below = 0; focus && below < i; ++below) {
                if (holds(rn.children[below], focus)) {
                    root_->setFocus();
                    break;
                }
            }
        }
    }
}

// A group without a widget has no widget of its own to compare, so the search goes down into its
// children.
bool Renderer::holds(const RenderNode& rn, const QWidget* widget) {
    if (rn.widget) return rn.widget == widget || rn.widget->isAncestorOf(widget);
    return std::any_of(rn.children.begin(), rn.children.end(), [&](const RenderNode& c) { return holds(c, widget); });
}

// A column's children are stacked top to bottom, so the ones inside the band
// are one run found by bisection; only that run and the rows that held widgets
// last frame are visited.
void Renderer::sync_column_band(RenderNode& rn, const Node* old, const Node& node, const LayoutNode& lay,
                                Context& ctx) {
    // The bisection needs rows sorted by y with no overlap. For rows 20 high at 0, 20, 40 and so
    // on, with top 50 and bottom 110, from is 2 (the row at 40 ends at 60) and to is 6 (the row at
    // 120 starts past 110), so rows 2 to 5 are visited.
    const std::size_t n = node.children.size();
    // The band is moved into the column's own layout coordinates.
    const float top = ctx.band_top - ctx.layout_y;
    const float bottom = ctx.band_bottom - ctx.layout_y;
    const auto& kids = lay.children;
    const std::size_t from = static_cast<std::size_t>(
        std::partition_point(kids.begin(), kids.end(), [&](const LayoutNode& c) { return c.bounds.bottom() < top; }) -
        kids.begin());
    const std::size_t to = static_cast<std::size_t>(
        std::partition_point(kids.begin() + static_cast<std::ptrdiff_t>(from), kids.end(),
                             [&](const LayoutNode& c) { return c.bounds.y <= bottom; }) -
        kids.begin());
    // live_to is SIZE_MAX after a full visit, so it is capped at the current row count. Rows
    // outside last frame's run already hold no widget and are not visited.
    const std::size_t was_to = std::min(rn.live_to, n);
    for (std::size_t i = std::min(rn.live_from, was_to); i < was_to; ++i) {
        if (i < from || i >= to) destroy(rn.children[i]);
    }
    rn.live_from = from;
    rn.live_to = to;
    // Each row still checks itself against the band in sync(). Rows in this run lie inside the
    // band, so they keep or get their widgets.
    for (std::size_t i = from; i < to; ++i) {
        const Node* o = old && i < old->children.size() ? &old->children[i] : nullptr;
        sync(rn.children[i], o, node.children[i], kids[i], ctx);
    }
}

// The context is copied and given its own order and created flag, so only this widget's children
// are raised among themselves.
void Renderer::sync_children(RenderNode& rn, const Node* old, const Node& node, const LayoutNode& lay, Context ctx) {
    std::vector<QWidget*> order;
    bool created = false;
    ctx.order = &order;
    ctx.created = &created;
    const std::size_t n = node.children.size();
    if (rn.children.size() > n) {
        for (std::size_t i = n; i < rn.children.size(); ++i) destroy(rn.children[i]);
    }
    rn.children.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Node* o = old && i < old->children.size() ? &old->children[i] : nullptr;
        sync(rn.children[i], o, node.children[i], lay.children[i], ctx);
    }
    if (created) {
        for (QWidget* w : order) w->raise();
    }
}

// The widget is hidden at once. deleteLater leaves the deletion to the event loop.
void Renderer::destroy(RenderNode& rn) {
    if (rn.widget) {
        // Focus goes back to the window rather than to whatever comes next in the chain.
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == rn.widget || rn.widget->isAncestorOf(focus))) root_->setFocus();
        rn.widget->hide();
        rn.widget->deleteLater();
        rn.widget = nullptr;
    } else {
        // Deleting a widget takes its child widgets along. A group's children hang from an
        // ancestor's widget, so each one is destroyed in turn.
        for (RenderNode& c : rn.children) destroy(c);
    }
    rn.children.clear();
    rn.live = false;
}

void Renderer::delete_now(RenderNode& rn) {
    if (rn.widget) {
        delete rn.widget;
        rn.widget = nullptr;
    } else {
        for (RenderNode& c : rn.children) delete_now(c);
    }
    rn.children.clear();
    rn.live = false;
}

// Kinds with their own restyle rebuild their look, and any other widget is repainted. Children are
// visited in every case, including those of groups without a widget.
void Renderer::restyle(RenderNode& rn) {
    if (rn.widget) {
        switch (rn.kind) {
            case NodeKind::Button: static_cast<ButtonView*>(rn.widget)->restyle(); break;
            case NodeKind::Container: static_cast<ContainerView*>(rn.widget)->restyle(); break;
            case NodeKind::TextInput: static_cast<InputView*>(rn.widget)->restyle(); break;
            case NodeKind::Scrollable: static_cast<ScrollView*>(rn.widget)->restyle(); break;
            default: rn.widget->update(); break;
        }
    }
    for (RenderNode& c : rn.children) restyle(c);
}

}  // namespace velorin::ui::qt
