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
               t->width == u.width && t->wrapping == u.wrapping;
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
        if (previous && info_[index].same && previous->offered == Size{limits.width, limits.height}) {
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
                break;
            }
            case NodeKind::TextInput: layout_input(node.as<TextInputProps>(), limits, out); break;
            case NodeKind::PickList: layout_pick_list(node.as<PickListProps>(), limits, out); break;
            case NodeKind::Button: {
                const auto& p = node.as<ButtonProps>();
                layout_single(node, index, limits, p.width, p.height, p.padding, Alignment::Start, Alignment::Start,
                              out, previous);
                break;
            }
            case NodeKind::Container: {
                const auto& p = node.as<ContainerProps>();
                layout_single(node, index, limits, p.width, p.height, p.padding, p.align_x, p.align_y, out, previous);
                break;
            }
            case NodeKind::Row: {
                const auto& p = node.as<RowProps>();
                layout_flex(node, index, limits, true, p.spacing, p.padding, p.width, p.height, p.align_y, out, previous);
                break;
            }
            case NodeKind::Column: {
                const auto& p = node.as<ColumnProps>();
                layout_flex(node, index, limits, false, p.spacing, p.padding, p.width, p.height, p.align_x, out, previous);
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

    void layout_text(const TextProps& p, Limits limits, LayoutNode& out) const {
        float max = p.width.kind == Length::Kind::Fixed ? p.width.value : limits.width;
        std::optional<float> wrap_at;
        if (p.wrapping != Wrapping::None && std::isfinite(max)) wrap_at = positive(max);
        Size measured = measurer_.measure(p.content, p.font, drawn_text_size(p.size), wrap_at, p.wrapping);
        out.bounds.width = resolve(p.width, limits.width, measured.width);
        out.bounds.height = measured.height;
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
    }

    void layout_single(const Node& node, std::size_t index, Limits limits, Length width, Length height,
                       const Padding& padding, Alignment align_x, Alignment align_y, LayoutNode& out,
                       LayoutNode* previous) {
        // A copy: laying the children out may grow info_.
        const Fluid fluid = info_[index].fluid;
        float outer_w = width.kind == Length::Kind::Fixed ? width.value : limits.width;
        float outer_h = height.kind == Length::Kind::Fixed ? height.value : limits.height;
        Limits inner{positive(outer_w - padding.horizontal()), positive(outer_h - padding.vertical())};
        LayoutNode child = run(node.children.front(), first_child(node, index, previous), inner, child_of(previous, 0));
        out.bounds.width = resolve(fluid.width, limits.width, child.bounds.width + padding.horizontal());
        out.bounds.height = resolve(fluid.height, limits.height, child.bounds.height + padding.vertical());
        float free_w = out.bounds.width - padding.horizontal() - child.bounds.width;
        float free_h = out.bounds.height - padding.vertical() - child.bounds.height;
        child.bounds.x = padding.left + aligned(align_x, free_w);
        child.bounds.y = padding.top + aligned(align_y, free_h);
        out.children.push_back(std::move(child));
    }

    // Rows (horizontal) and columns: fixed and shrinking children first, then
    // the filling ones share what is left by weight.
    void layout_flex(const Node& node, std::size_t index, Limits limits, bool horizontal, float spacing,
                     const Padding& padding, Length width, Length height, Alignment cross_align, LayoutNode& out,
                     LayoutNode* previous) {
        // A copy: laying the children out may grow info_.
        const Fluid fluid = info_[index].fluid;
        auto main_of = [&](const auto& s) { return horizontal ? s.width : s.height; };
        auto cross_of = [&](const auto& s) { return horizontal ? s.height : s.width; };
        Length main_len = horizontal ? fluid.width : fluid.height;
        Length cross_len = horizontal ? fluid.height : fluid.width;
        Length own_main = horizontal ? width : height;
        Length own_cross = horizontal ? height : width;
        float pad_main = horizontal ? padding.horizontal() : padding.vertical();
        float pad_cross = horizontal ? padding.vertical() : padding.horizontal();
        float max_main = main_of(limits);
        float max_cross = cross_of(limits);
        float outer_main = own_main.kind == Length::Kind::Fixed ? own_main.value : max_main;
        float outer_cross = own_cross.kind == Length::Kind::Fixed ? own_cross.value : max_cross;
        float inner_cross_max = positive(outer_cross - pad_cross);

        const std::size_t n = node.children.size();
        std::vector<std::size_t> indices = child_indices(node, index, previous);
        out.children.resize(n);
        std::vector<float> main_limit(n, 0);
        float total_spacing = n > 1 ? spacing * static_cast<float>(n - 1) : 0;
        float available = outer_main - pad_main - total_spacing;
        bool bounded = std::isfinite(available);
        float fill_weights = 0;

        auto make_limits = [&](float main, float cross) {
            return horizontal ? Limits{main, cross} : Limits{cross, main};
        };

        for (std::size_t i = 0; i < n; ++i) {
            const Fluid f = info_[indices[i]].fluid;
            float weight = (horizontal ? f.width : f.height).fill_weight();
            if (weight > 0 && bounded) {
                fill_weights += weight;
                continue;
            }
            main_limit[i] = bounded ? positive(available) : kUnbounded;
            out.children[i] = run(node.children[i], indices[i], make_limits(main_limit[i], inner_cross_max),
                                 child_of(previous, i));
            if (bounded) available -= main_of(out.children[i].bounds);
        }
        if (fill_weights > 0) {
            float remaining = positive(available);
            for (std::size_t i = 0; i < n; ++i) {
                const Fluid f = info_[indices[i]].fluid;
                float weight = (horizontal ? f.width : f.height).fill_weight();
                if (weight <= 0) continue;
                main_limit[i] = remaining * weight / fill_weights;
                out.children[i] = run(node.children[i], indices[i], make_limits(main_limit[i], inner_cross_max),
                                 child_of(previous, i));
            }
        }

        float content_main = total_spacing;
        float content_cross = 0;
        for (const LayoutNode& c : out.children) {
            content_main += main_of(c.bounds);
            content_cross = std::max(content_cross, cross_of(c.bounds));
        }
        float final_main = resolve(main_len, max_main, content_main + pad_main);
        float final_cross = resolve(cross_len, max_cross, content_cross + pad_cross);
        float inner_cross = positive(final_cross - pad_cross);

        // Children that fill the cross axis take its final extent.
        for (std::size_t i = 0; i < n; ++i) {
            const Fluid f = info_[indices[i]].fluid;
            Length child_cross = horizontal ? f.height : f.width;
            if (child_cross.is_fill() && cross_of(out.children[i].bounds) != inner_cross) {
                out.children[i] = run(node.children[i], indices[i], make_limits(main_limit[i], inner_cross), nullptr);
            }
        }

        float cursor = horizontal ? padding.left : padding.top;
        for (LayoutNode& c : out.children) {
            float offset = aligned(cross_align, inner_cross - cross_of(c.bounds));
            if (horizontal) {
                c.bounds.x = cursor;
                c.bounds.y = padding.top + offset;
                cursor += c.bounds.width + spacing;
            } else {
                c.bounds.y = cursor;
                c.bounds.x = padding.left + offset;
                cursor += c.bounds.height + spacing;
            }
        }
        out.bounds.width = horizontal ? final_main : final_cross;
        out.bounds.height = horizontal ? final_cross : final_main;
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
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out.children.push_back(run(node.children[i], indices[i], outer, child_of(previous, i)));
            w = std::max(w, out.children.back().bounds.width);
            h = std::max(h, out.children.back().bounds.height);
        }
        out.bounds.width = resolve(fluid.width, limits.width, w);
        out.bounds.height = resolve(fluid.height, limits.height, h);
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
