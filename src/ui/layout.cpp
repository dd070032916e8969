#include "ui/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velorin::ui {

namespace {

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct Limits {
    float width;
    float height;
};

// A Shrink side that holds a filling child fills too, with the child's weight.
Length enclose(Length own, Length child) {
    if (own.kind == Length::Kind::Shrink && child.is_fill()) return child;
    return own;
}

float resolve(Length length, float max, float content) {
    switch (length.kind) {
        case Length::Kind::Fixed: return length.value;
        case Length::Kind::Fill:
        case Length::Kind::FillPortion: return std::isfinite(max) ? max : content;
        case Length::Kind::Shrink: break;
    }
    return std::min(content, max);
}

float positive(float v) { return std::max(v, 0.0f); }

// The whole pixels of a width; the slack absorbs float error (209.99998 is 210).
float whole(float v) { return std::floor(v + 0.01f); }

// What a side needs: at least its fixed size, else what the content needs.
float needed(Length own, float content) {
    return own.kind == Length::Kind::Fixed ? std::max(own.value, content) : content;
}

float aligned(Alignment a, float free) {
    switch (a) {
        case Alignment::Start: return 0;
        case Alignment::Center: return free / 2;
        case Alignment::End: return free;
    }
    return 0;
}

// A cheaper form of props == props for the common kinds.
bool same_props(const NodeProps& a, const NodeProps& b) {
    if (a.index() != b.index()) return false;
    if (const auto* t = std::get_if<TextProps>(&a)) {
        const auto& u = *std::get_if<TextProps>(&b);
        return t->content == u.content && t->size == u.size && t->color == u.color && t->font == u.font &&
               t->width == u.width && t->wrapping == u.wrapping && t->min_size == u.min_size;
    }
    if (const auto* r = std::get_if<RowProps>(&a)) return *r == *std::get_if<RowProps>(&b);
    return a == b;
}

struct Fluid {
    Length width;
    Length height;
};

class Engine {
public:
    explicit Engine(const TextMeasurer& measurer) : measurer_(measurer) {}

    // The lengths a node effectively asks for once its children are enclosed.
    // Computed once per node, bottom-up, stored in pre-order.
    // Also notes, per node, whether its subtree equals the previous frame's.
    std::size_t compute_fluid(const Node& node, const Node* previous, const LayoutNode* previous_layout) {
        if (unchanged(node, previous, previous_layout)) return skipped(*previous_layout);
        const std::size_t index = info_.size();
        info_.emplace_back();
        info_[index].children_at = static_cast<std::uint32_t>(index + 1);
        const NodeKind kind = node.kind();
        const Node* kids = node.children.data();
        const std::size_t n = node.children.size();
        const Node* previous_kids = previous ? previous->children.data() : nullptr;
        const std::size_t previous_n = previous ? previous->children.size() : 0;
        bool same = previous && previous_n == n && same_props(previous->props, node.props);
        Fluid own = own_lengths(node, kind);
        const bool encloses = kind == NodeKind::Button || kind == NodeKind::Container || kind == NodeKind::Row ||
                              kind == NodeKind::Column || kind == NodeKind::Stack || kind == NodeKind::Scrollable;
        const bool encloses_height = encloses && kind != NodeKind::Scrollable;
        const std::size_t previous_layout_n =
            previous_layout && previous ? std::min(previous_layout->children.size(), previous_n) : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Node* previous_kid = i < previous_n ? previous_kids + i : nullptr;
            const LayoutNode* previous_kid_layout = i < previous_layout_n ? &previous_layout->children[i] : nullptr;
            // Leaves (most nodes: the texts) without a call of their own.
            const std::size_t c = kids[i].children.empty()
                                      ? leaf(kids[i], previous_kid)
                                      : compute_fluid(kids[i], previous_kid, previous_kid_layout);
            const Info& ci = info_[c];
            same = same && ci.same;
            if (encloses) {
                own.width = enclose(own.width, ci.fluid.width);
                // The content of a scrollable has unbounded height: it cannot fill it.
                if (encloses_height) own.height = enclose(own.height, ci.fluid.height);
            }
        }
        Info& info = info_[index];
        info.fluid = own;
        info.subtree = static_cast<std::uint32_t>(info_.size() - index);
        info.same = same;
        return index;
    }

    std::size_t leaf(const Node& node, const Node* previous) {
        const std::size_t index = info_.size();
        Info& info = info_.emplace_back();
        info.fluid = own_lengths(node, node.kind());
        info.children_at = static_cast<std::uint32_t>(index + 1);
        if (previous && previous->children.empty()) {
            info.same = node.digest != 0 && previous->digest != 0 ? node.digest == previous->digest
                                                                   : same_props(previous->props, node.props);
        }
        return index;
    }

    // Equal digests: the subtree is last frame's, whose layout holds its lengths.
    static bool unchanged(const Node& node, const Node* previous, const LayoutNode* previous_layout) {
        return previous && previous_layout && node.digest != 0 && node.digest == previous->digest &&
               previous_layout->children.size() == node.children.size();
    }

    // One entry for an unchanged subtree; its children get theirs only if it
    // must be laid out again (offered another space).
    std::size_t skipped(const LayoutNode& previous_layout) {
        const std::size_t index = info_.size();
        Info& info = info_.emplace_back();
        info.fluid = Fluid{previous_layout.fluid_width, previous_layout.fluid_height};
        info.same = true;
        info.children_at = kNotExpanded;
        return index;
    }

    // `previous`: this node's layout of the last frame (relative coordinates), or null.
    LayoutNode run(const Node& node, std::size_t index, Limits limits, LayoutNode* previous) {
        // (A row that wrapped last frame is laid out afresh in a try at one line.)
        if (previous && info_[index].same && previous->offered == Size{limits.width, limits.height} &&
            !(trying_one_line_ && previous->wrapped)) {
            return std::move(*previous);
        }
        LayoutNode out;
        out.offered = Size{limits.width, limits.height};
        out.fluid_width = info_[index].fluid.width;
        out.fluid_height = info_[index].fluid.height;
        switch (node.kind()) {
            case NodeKind::Text: layout_text(node.as<TextProps>(), limits, out); break;
            case NodeKind::Space: {
                const auto& p = node.as<SpaceProps>();
                out.bounds.width = resolve(p.width, limits.width, 0);
                out.bounds.height = resolve(p.height, limits.height, 0);
                out.need = Size{needed(p.width, 0), needed(p.height, 0)};
                break;
            }
            case NodeKind::TextInput: layout_input(node.as<TextInputProps>(), limits, out); break;
            case NodeKind::PickList: layout_pick_list(node.as<PickListProps>(), limits, out); break;
            case NodeKind::Button: {
                const auto& p = node.as<ButtonProps>();
                layout_single(node, index, limits, p.width, p.height, p.padding, Alignment::Start, Alignment::Start,
                              false, out, previous);
                break;
            }
            case NodeKind::Container: {
                const auto& p = node.as<ContainerProps>();
                layout_single(node, index, limits, p.width, p.height, p.padding, p.align_x, p.align_y, p.grows, out,
                              previous);
                break;
            }
            case NodeKind::Row: {
                const auto& p = node.as<RowProps>();
                layout_flex(node, index, limits, true, p.spacing, p.padding, p.width, p.height, p.align_y, p.wraps, out,
                            previous);
                break;
            }
            case NodeKind::Column: {
                const auto& p = node.as<ColumnProps>();
                layout_flex(node, index, limits, false, p.spacing, p.padding, p.width, p.height, p.align_x, false, out,
                            previous);
                break;
            }
            case NodeKind::Scrollable: layout_scrollable(node, index, limits, out, previous); break;
            case NodeKind::Stack: layout_stack(node, index, limits, out, previous); break;
        }
        return out;
    }

private:
    static Fluid own_lengths(const Node& node, NodeKind kind) {
        switch (kind) {
            case NodeKind::Text: return {node.as<TextProps>().width, Shrink};
            case NodeKind::TextInput: return {node.as<TextInputProps>().width, Shrink};
            case NodeKind::PickList: return {node.as<PickListProps>().width, Shrink};
            case NodeKind::Button: return {node.as<ButtonProps>().width, node.as<ButtonProps>().height};
            case NodeKind::Scrollable: return {node.as<ScrollableProps>().width, node.as<ScrollableProps>().height};
            case NodeKind::Row: return {node.as<RowProps>().width, node.as<RowProps>().height};
            case NodeKind::Column: return {node.as<ColumnProps>().width, node.as<ColumnProps>().height};
            case NodeKind::Container: return {node.as<ContainerProps>().width, node.as<ContainerProps>().height};
            case NodeKind::Space: return {node.as<SpaceProps>().width, node.as<SpaceProps>().height};
            case NodeKind::Stack: return {node.as<StackProps>().width, node.as<StackProps>().height};
        }
        return {};
    }

    // Indices of a node's children; those of a skipped subtree are made now,
    // from its previous layout (still unconsumed: the node is being laid out
    // again) or, without one, by walking it.
    std::size_t first_child(const Node& node, std::size_t index, const LayoutNode* previous) {
        if (info_[index].children_at == kNotExpanded) {
            const std::size_t at = info_.size();
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                const Node& kid = node.children[i];
                const LayoutNode* kid_layout =
                    previous && i < previous->children.size() ? &previous->children[i] : nullptr;
                if (kid_layout && kid.digest != 0 && kid_layout->children.size() == kid.children.size()) {
                    skipped(*kid_layout);
                } else {
                    compute_fluid(kid, nullptr, nullptr);
                }
            }
            info_[index].children_at = static_cast<std::uint32_t>(at);
        }
        return info_[index].children_at;
    }

    std::vector<std::size_t> child_indices(const Node& node, std::size_t index, const LayoutNode* previous) {
        std::vector<std::size_t> out;
        out.reserve(node.children.size());
        std::size_t next = first_child(node, index, previous);
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out.push_back(next);
            next += info_[next].subtree;
        }
        return out;
    }

    // A text box is whole pixels wide and the text is measured at that width,
    // so the backend, which rounds edges to whole pixels, draws the lines
    // measured here; measured at 173.4 and drawn in 173 pixels, a label wraps
    // differently and loses a line.
    void layout_text(const TextProps& p, Limits limits, LayoutNode& out) const {
        const float max = p.width.kind == Length::Kind::Fixed ? p.width.value : limits.width;
        const float room = std::isfinite(max) ? whole(positive(max)) : kUnbounded;
        std::optional<float> wrap_at;
        if (p.wrapping != Wrapping::None && std::isfinite(room)) wrap_at = room;
        float size = drawn_text_size(p.size);
        const float least = p.min_size > 0 ? std::min(drawn_text_size(p.min_size), size) : size;
        Size measured = measurer_.measure(p.content, p.font, size, wrap_at, p.wrapping);
        // A pixel smaller at a time while it does not fit.
        while (measured.width > room && size - 1 >= least) {
            size -= 1;
            measured = measurer_.measure(p.content, p.font, size, wrap_at, p.wrapping);
        }
        float width = resolve(p.width, limits.width, measured.width);
        if (p.width.kind != Length::Kind::Fixed) width = std::min(width, room);
        out.bounds.width = width;
        out.bounds.height = measured.height;
        out.need = Size{std::max(width, measured.width), measured.height};
        out.text_size = size;
    }

    void layout_input(const TextInputProps& p, Limits limits, LayoutNode& out) const {
        float size = drawn_text_size(p.size);
        float content = 0;
        if (p.width.kind == Length::Kind::Shrink || !std::isfinite(limits.width)) {
            const std::string& longer = p.value.size() >= p.placeholder.size() ? p.value : p.placeholder;
            content = measurer_.measure(longer, p.font, size, std::nullopt, Wrapping::None).width + p.padding.horizontal();
        }
        out.bounds.width = resolve(p.width, limits.width, content);
        out.bounds.height = line_height(size) + p.padding.vertical();
        out.need = Size{p.width.is_fill() ? 0 : out.bounds.width, out.bounds.height};
    }

    void layout_pick_list(const PickListProps& p, Limits limits, LayoutNode& out) const {
        float size = drawn_text_size(p.size);
        float content = 0;
        if (p.width.kind == Length::Kind::Shrink || !std::isfinite(limits.width)) {
            float widest = measurer_.measure(p.placeholder, p.font, size, std::nullopt, Wrapping::None).width;
            for (const std::string& label : p.labels) {
                widest = std::max(widest, measurer_.measure(label, p.font, size, std::nullopt, Wrapping::None).width);
            }
            content = widest + p.padding.horizontal() + size * kPickListHandleFactor;
        }
        out.bounds.width = resolve(p.width, limits.width, content);
        out.bounds.height = line_height(size) + p.padding.vertical();
        out.need = Size{p.width.is_fill() ? 0 : out.bounds.width, out.bounds.height};
    }

    void layout_single(const Node& node, std::size_t index, Limits limits, Length width, Length height,
                       const Padding& padding, Alignment align_x, Alignment align_y, bool grows, LayoutNode& out,
                       LayoutNode* previous) {
        // A copy: laying the children out may grow info_.
        const Fluid fluid = info_[index].fluid;
        const std::size_t child_index = first_child(node, index, previous);
        auto place = [&](LayoutNode* previous_child) {
            float outer_w = width.kind == Length::Kind::Fixed ? width.value : limits.width;
            float outer_h = height.kind == Length::Kind::Fixed ? height.value : limits.height;
            Limits inner{positive(outer_w - padding.horizontal()), positive(outer_h - padding.vertical())};
            return run(node.children.front(), child_index, inner, previous_child);
        };
        LayoutNode child = place(child_of(previous, 0));
        if (grows) {
            // Width first: what the content needs in height follows from it.
            auto grown = [](Length& side, float need, float room) {
                if (side.kind != Length::Kind::Fixed || !(need > side.value + 1)) return false;
                side = Length(std::max(side.value, std::min(need, room)));
                return true;
            };
            if (grown(width, child.need.width + padding.horizontal(), limits.width)) child = place(nullptr);
            // Laid out in more room, a content that had been squeezed (a row
            // wrapped into lines, each cut to the old height) may need more
            // still: grow until it holds, a few steps at most.
            for (int step = 0; step < 4 && grown(height, child.need.height + padding.vertical(), limits.height); ++step) {
                child = place(nullptr);
            }
        }
        const Length own_w = width.kind == Length::Kind::Fixed ? width : fluid.width;
        const Length own_h = height.kind == Length::Kind::Fixed ? height : fluid.height;
        out.bounds.width = resolve(own_w, limits.width, child.bounds.width + padding.horizontal());
        out.bounds.height = resolve(own_h, limits.height, child.bounds.height + padding.vertical());
        out.need = Size{needed(own_w, child.need.width + padding.horizontal()),
                        needed(own_h, child.need.height + padding.vertical())};
        float free_w = out.bounds.width - padding.horizontal() - child.bounds.width;
        float free_h = out.bounds.height - padding.vertical() - child.bounds.height;
        child.bounds.x = padding.left + aligned(align_x, free_w);
        child.bounds.y = padding.top + aligned(align_y, free_h);
        out.children.push_back(std::move(child));
    }

    // One axis of a row or column: which of a size's sides is the main one.
    struct Axis {
        bool horizontal;
        [[nodiscard]] float main(const Size& s) const { return horizontal ? s.width : s.height; }
        [[nodiscard]] float cross(const Size& s) const { return horizontal ? s.height : s.width; }
        [[nodiscard]] float main(const Rect& r) const { return horizontal ? r.width : r.height; }
        [[nodiscard]] float cross(const Rect& r) const { return horizontal ? r.height : r.width; }
        [[nodiscard]] Length main(const Fluid& f) const { return horizontal ? f.width : f.height; }
        [[nodiscard]] Length cross(const Fluid& f) const { return horizontal ? f.height : f.width; }
        [[nodiscard]] Limits limits(float main, float cross) const {
            return horizontal ? Limits{main, cross} : Limits{cross, main};
        }
    };

    // What the children of one line take, and what they need, along both axes.
    struct LineExtent {
        float main = 0;
        float cross = 0;
        float need_main = 0;
        float need_cross = 0;
    };

    // Lays children [from, to) out along one line of `inner_main` (padding
    // taken off): fixed and shrinking children first, in order, then the
    // filling ones share what is left by weight.
    LineExtent lay_line(const Node& node, const std::vector<std::size_t>& indices, std::size_t from, std::size_t to,
                        float inner_main, float inner_cross_max, Axis axis, float spacing,
                        std::vector<LayoutNode>& kids, std::vector<float>& main_limit, LayoutNode* previous) {
        const std::size_t count = to - from;
        const float total_spacing = count > 1 ? spacing * static_cast<float>(count - 1) : 0;
        float available = inner_main - total_spacing;
        const bool bounded = std::isfinite(available);
        float fill_weights = 0;
        for (std::size_t i = from; i < to; ++i) {
            const float weight = axis.main(info_[indices[i]].fluid).fill_weight();
            if (weight > 0 && bounded) {
                fill_weights += weight;
                continue;
            }
            main_limit[i] = bounded ? positive(available) : kUnbounded;
            kids[i] = run(node.children[i], indices[i], axis.limits(main_limit[i], inner_cross_max),
                          child_of(previous, i));
            if (bounded) available -= axis.main(kids[i].bounds);
        }
        if (bounded) available = share_shortfall(node, indices, from, to, inner_main - total_spacing, inner_cross_max,
                                                 axis, kids, main_limit, available);
        if (fill_weights > 0) {
            const float remaining = positive(available);
            for (std::size_t i = from; i < to; ++i) {
                const float weight = axis.main(info_[indices[i]].fluid).fill_weight();
                if (weight <= 0) continue;
                main_limit[i] = remaining * weight / fill_weights;
                kids[i] = run(node.children[i], indices[i], axis.limits(main_limit[i], inner_cross_max),
                              child_of(previous, i));
            }
        }
        LineExtent e{total_spacing, 0, total_spacing, 0};
        for (std::size_t i = from; i < to; ++i) {
            e.main += axis.main(kids[i].bounds);
            e.cross = std::max(e.cross, axis.cross(kids[i].bounds));
            e.need_main += axis.main(kids[i].need);
            e.need_cross = std::max(e.need_cross, axis.cross(kids[i].need));
        }
        return e;
    }

    // Laid out in order, the last fixed and shrinking children of a line that
    // is too short are squeezed first. When some of them can give way (step
    // their texts down, or wrap them) and together they can fit, they share
    // the shortfall instead, each by what it can give (from its unsqueezed
    // width down to its least), so labels step down evenly rather than the
    // last one alone. Returns what is left of the line.
    float share_shortfall(const Node& node, const std::vector<std::size_t>& indices, std::size_t from,
                          std::size_t to, float room, float inner_cross_max, Axis axis, std::vector<LayoutNode>& kids,
                          std::vector<float>& main_limit, float available) {
        auto fills = [&](std::size_t i) { return axis.main(info_[indices[i]].fluid).fill_weight() > 0; };
        bool short_line = available < -0.5f;
        for (std::size_t i = from; i < to && !short_line; ++i) {
            short_line = !fills(i) && axis.main(kids[i].need) > axis.main(kids[i].bounds) + 0.5f;
        }
        if (!short_line) return available;
        std::vector<float> natural(to - from, 0);
        std::vector<float> slack(to - from, 0);
        float natural_sum = 0;
        float least_sum = 0;
        float slack_sum = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (fills(i)) continue;
            const std::size_t k = i - from;
            natural[k] = axis.main(
                run(node.children[i], indices[i], axis.limits(kUnbounded, inner_cross_max), nullptr).bounds);
            const float least =
                axis.main(run(node.children[i], indices[i], axis.limits(0, inner_cross_max), nullptr).need);
            slack[k] = positive(natural[k] - least);
            natural_sum += natural[k];
            least_sum += natural[k] - slack[k];
            slack_sum += slack[k];
        }
        if (slack_sum <= 0 || least_sum > room + 0.5f || natural_sum <= room) return available;
        const float shortfall = natural_sum - room;
        available = room;
        for (std::size_t i = from; i < to; ++i) {
            if (fills(i)) continue;
            const std::size_t k = i - from;
            main_limit[i] = natural[k] - shortfall * slack[k] / slack_sum;
            kids[i] = run(node.children[i], indices[i], axis.limits(main_limit[i], inner_cross_max), nullptr);
            available -= axis.main(kids[i].bounds);
        }
        return available;
    }

    // Children of a line that fill the cross axis take its extent; then each is
    // placed along the line, from `main_start`, at `cross_start` plus its alignment.
    void place_line(const Node& node, const std::vector<std::size_t>& indices, std::size_t from, std::size_t to,
                    float line_cross, float main_start, float cross_start, Axis axis, float spacing,
                    Alignment cross_align, std::vector<LayoutNode>& kids, const std::vector<float>& main_limit) {
        for (std::size_t i = from; i < to; ++i) {
            if (axis.cross(info_[indices[i]].fluid).is_fill() && axis.cross(kids[i].bounds) != line_cross) {
                kids[i] = run(node.children[i], indices[i], axis.limits(main_limit[i], line_cross), nullptr);
            }
        }
        float cursor = main_start;
        for (std::size_t i = from; i < to; ++i) {
            Rect& b = kids[i].bounds;
            const float offset = cross_start + aligned(cross_align, line_cross - axis.cross(b));
            if (axis.horizontal) {
                b.x = cursor;
                b.y = offset;
                cursor += b.width + spacing;
            } else {
                b.y = cursor;
                b.x = offset;
                cursor += b.height + spacing;
            }
        }
    }

    // Rows (horizontal) and columns. A wrapping row that cannot give all its
    // children what they need on one line breaks them into lines by the
    // widths they take unsqueezed (filling ones count nothing).
    void layout_flex(const Node& node, std::size_t index, Limits limits, bool horizontal, float spacing,
                     const Padding& padding, Length width, Length height, Alignment cross_align, bool wraps,
                     LayoutNode& out, LayoutNode* previous) {
        // A copy: laying the children out may grow info_.
        const Fluid fluid = info_[index].fluid;
        const Axis axis{horizontal};
        const Length main_len = axis.main(fluid);
        const Length cross_len = axis.cross(fluid);
        const Length own_main = horizontal ? width : height;
        const Length own_cross = horizontal ? height : width;
        const float pad_main = horizontal ? padding.horizontal() : padding.vertical();
        const float pad_cross = horizontal ? padding.vertical() : padding.horizontal();
        const float main_start = horizontal ? padding.left : padding.top;
        const float cross_start = horizontal ? padding.top : padding.left;
        const float max_main = horizontal ? limits.width : limits.height;
        const float max_cross = horizontal ? limits.height : limits.width;
        const float outer_main = own_main.kind == Length::Kind::Fixed ? own_main.value : max_main;
        const float outer_cross = own_cross.kind == Length::Kind::Fixed ? own_cross.value : max_cross;
        const float inner_main = outer_main - pad_main;
        const float inner_cross_max = positive(outer_cross - pad_cross);

        const std::size_t n = node.children.size();
        std::vector<std::size_t> indices = child_indices(node, index, previous);
        out.children.resize(n);
        std::vector<float> main_limit(n, 0);

        // A wrapping row first tries one line with nothing inside it wrapping
        // (so its own lines come before those of a row inside it).
        const bool may_wrap = wraps && horizontal && !trying_one_line_ && n > 1 && std::isfinite(inner_main);
        const bool outer_try = trying_one_line_;
        trying_one_line_ = trying_one_line_ || may_wrap;
        const LineExtent line = lay_line(node, indices, 0, n, inner_main, inner_cross_max, axis, spacing, out.children,
                                         main_limit, previous);
        trying_one_line_ = outer_try;
        if (may_wrap && line.need_main > inner_main + 0.5f &&
            wrap_lines(node, indices, inner_main, inner_cross_max, axis, spacing, padding, cross_align, main_len,
                       max_main, out, main_limit)) {
            return;
        }

        const float final_main = resolve(main_len, max_main, line.main + pad_main);
        const float final_cross = resolve(cross_len, max_cross, line.cross + pad_cross);
        place_line(node, indices, 0, n, positive(final_cross - pad_cross), main_start, cross_start, axis, spacing,
                   cross_align, out.children, main_limit);
        const float need_main = needed(own_main, line.need_main + pad_main);
        const float need_cross = needed(own_cross, line.need_cross + pad_cross);
        out.bounds.width = horizontal ? final_main : final_cross;
        out.bounds.height = horizontal ? final_cross : final_main;
        out.need = horizontal ? Size{need_main, need_cross} : Size{need_cross, need_main};
    }

    // Lays a row's children out in lines, each as wide as the row; false when
    // they would all be on one line anyway. The row is then as high as its
    // lines, whatever it was offered: the container that must hold it grows.
    bool wrap_lines(const Node& node, const std::vector<std::size_t>& indices, float inner_main, float inner_cross_max,
                    Axis axis, float spacing, const Padding& padding, Alignment cross_align, Length main_len,
                    float max_main, LayoutNode& out, std::vector<float>& main_limit) {
        const std::size_t n = node.children.size();
        std::vector<std::pair<std::size_t, std::size_t>> lines;
        std::size_t start = 0;
        float used = 0;
        for (std::size_t i = 0; i < n; ++i) {
            float natural = 0;
            if (axis.main(info_[indices[i]].fluid).fill_weight() <= 0) {
                natural = axis.main(
                    run(node.children[i], indices[i], axis.limits(kUnbounded, inner_cross_max), nullptr).bounds);
            }
            const float with_gap = (i == start ? 0 : spacing) + natural;
            if (i > start && used + with_gap > inner_main + 0.5f) {
                lines.emplace_back(start, i);
                start = i;
                used = natural;
            } else {
                used += with_gap;
            }
        }
        lines.emplace_back(start, n);
        if (lines.size() < 2) return false;

        float cross = padding.top;
        float widest = 0;
        float need_main = 0;
        // Children that came after a filling one stood at the row's end: a
        // line of them alone keeps to the end.
        bool after_fill = false;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const auto [from, to] = lines[l];
            if (l > 0) cross += spacing;
            const LineExtent e = lay_line(node, indices, from, to, inner_main, inner_cross_max, axis, spacing,
                                          out.children, main_limit, nullptr);
            bool fills = false;
            for (std::size_t i = from; i < to; ++i) fills = fills || axis.main(info_[indices[i]].fluid).is_fill();
            const float start = padding.left + (after_fill && !fills ? positive(inner_main - e.main) : 0);
            after_fill = after_fill || fills;
            place_line(node, indices, from, to, e.cross, start, cross, axis, spacing, cross_align, out.children,
                       main_limit);
            cross += e.cross;
            widest = std::max(widest, e.main);
            need_main = std::max(need_main, e.need_main);
        }
        const float height = cross + padding.bottom;
        out.bounds.width = resolve(main_len, max_main, widest + padding.horizontal());
        out.bounds.height = height;
        out.need = Size{need_main + padding.horizontal(), height};
        out.wrapped = true;
        return true;
    }

    // The scrollbar's gutter is always kept, so the content's width never
    // depends on its own height (one pass, and no jump when it starts to overflow).
    void layout_scrollable(const Node& node, std::size_t index, Limits limits, LayoutNode& out, LayoutNode* previous) {
        const auto& p = node.as<ScrollableProps>();
        // A copy: laying the children out may grow info_.
        const Fluid fluid = info_[index].fluid;
        float outer_w = p.width.kind == Length::Kind::Fixed ? p.width.value : limits.width;
        LayoutNode content =
            run(node.children.front(), first_child(node, index, previous), Limits{positive(outer_w - kScrollbarWidth), kUnbounded},
                child_of(previous, 0));
        out.bounds.width = resolve(fluid.width, limits.width, content.bounds.width + kScrollbarWidth);
        out.bounds.height = resolve(p.height, limits.height, content.bounds.height);
        out.scrollbar = content.bounds.height > out.bounds.height;
        out.content = Size{content.bounds.width, content.bounds.height};
        // It scrolls what does not fit in height.
        out.need = Size{needed(p.width, content.need.width + kScrollbarWidth), out.bounds.height};
        out.children.push_back(std::move(content));
    }

    void layout_stack(const Node& node, std::size_t index, Limits limits, LayoutNode& out, LayoutNode* previous) {
        const auto& p = node.as<StackProps>();
        // A copy: laying the children out may grow info_.
        const Fluid fluid = info_[index].fluid;
        Limits outer{p.width.kind == Length::Kind::Fixed ? p.width.value : limits.width,
                     p.height.kind == Length::Kind::Fixed ? p.height.value : limits.height};
        std::vector<std::size_t> indices = child_indices(node, index, previous);
        float w = 0;
        float h = 0;
        Size need;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out.children.push_back(run(node.children[i], indices[i], outer, child_of(previous, i)));
            w = std::max(w, out.children.back().bounds.width);
            h = std::max(h, out.children.back().bounds.height);
            need.width = std::max(need.width, out.children.back().need.width);
            need.height = std::max(need.height, out.children.back().need.height);
        }
        out.bounds.width = resolve(fluid.width, limits.width, w);
        out.bounds.height = resolve(fluid.height, limits.height, h);
        out.need = Size{needed(p.width, need.width), needed(p.height, need.height)};
    }

    static LayoutNode* child_of(LayoutNode* previous, std::size_t i) {
        return previous && i < previous->children.size() ? &previous->children[i] : nullptr;
    }

public:
    static constexpr std::uint32_t kNotExpanded = UINT32_MAX;
    struct Info {
        Fluid fluid;
        std::uint32_t subtree = 1;
        // Where the children's entries start, or kNotExpanded.
        std::uint32_t children_at = kNotExpanded;
        bool same = false;
    };
    // Per node in pre-order; kept between calls to reuse its memory.
    std::vector<Info> info_;
    // Inside a wrapping row's try at one line: rows in it do not wrap.
    bool trying_one_line_ = false;

private:
    const TextMeasurer& measurer_;
};

void to_window(LayoutNode& node, float x, float y) {
    node.bounds.x += x;
    node.bounds.y += y;
    for (LayoutNode& c : node.children) to_window(c, node.bounds.x, node.bounds.y);
}

// Back to coordinates relative to the parent, the form the engine works in.
void to_relative(LayoutNode& node, float parent_x, float parent_y) {
    const float x = node.bounds.x;
    const float y = node.bounds.y;
    for (LayoutNode& c : node.children) to_relative(c, x, y);
    node.bounds.x -= parent_x;
    node.bounds.y -= parent_y;
}

}  // namespace

LayoutNode layout_relative(const Node& root, Size window, const TextMeasurer& measurer, const Node* previous,
                           LayoutNode* previous_layout) {
    if (!previous || !previous_layout) {
        previous = nullptr;
        previous_layout = nullptr;
    }
    static thread_local std::vector<Engine::Info> scratch;
    Engine engine(measurer);
    engine.info_ = std::move(scratch);
    engine.info_.clear();
    engine.compute_fluid(root, previous, previous_layout);
    LayoutNode out = engine.run(root, 0, Limits{window.width, window.height}, previous_layout);
    scratch = std::move(engine.info_);
    return out;
}

LayoutNode layout(const Node& root, Size window, const TextMeasurer& measurer, const Node* previous,
                  LayoutNode* previous_layout) {
    if (previous && previous_layout) to_relative(*previous_layout, 0, 0);
    LayoutNode out = layout_relative(root, window, measurer, previous, previous_layout);
    to_window(out, 0, 0);
    return out;
}

}  // namespace velorin::ui
