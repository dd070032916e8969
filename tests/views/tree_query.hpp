#pragma once

// Finding widgets in view trees by what a person sees: a label, a placeholder,
// the message a control sends. Finders walk the node tree in pre-order (a
// parent before its children, children in order), so "first" means the
// outermost, topmost match. They return nodes; what a node sends is read back
// through the element that holds its handler table (press, input, submit,
// options below).

#include "ui/element.hpp"
#include "ui/layout.hpp"
#include "ui/node.hpp"
#include "ui/style.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui::testing {

using ui::Node;
using ui::NodeKind;

// Calls fn(node, ancestors) for every node; ancestors run from the root down
// to the parent.
template <class Fn>
void walk(const Node& root, Fn&& fn) {
    std::vector<const Node*> ancestors;
    std::function<void(const Node&)> go = [&](const Node& n) {
        fn(n, static_cast<const std::vector<const Node*>&>(ancestors));
        ancestors.push_back(&n);
        for (const Node& c : n.children) go(c);
        ancestors.pop_back();
    };
    go(root);
}

template <class Pred>
std::vector<const Node*> find_all_if(const Node& root, Pred&& pred) {
    std::vector<const Node*> out;
    walk(root, [&](const Node& n, const auto&) {
        if (pred(n)) out.push_back(&n);
    });
    return out;
}

template <class Pred>
const Node* find_if(const Node& root, Pred&& pred) {
    auto all = find_all_if(root, std::forward<Pred>(pred));
    return all.empty() ? nullptr : all.front();
}

inline std::vector<const Node*> all_of(const Node& root, NodeKind kind) {
    return find_all_if(root, [&](const Node& n) { return n.kind() == kind; });
}

inline bool is_text(const Node& n, std::string_view content) {
    return n.kind() == NodeKind::Text && n.as<ui::TextProps>().content == content;
}

// Every text's content, in reading order.
inline std::vector<std::string> texts(const Node& root) {
    std::vector<std::string> out;
    for (const Node* t : all_of(root, NodeKind::Text)) out.push_back(t->as<ui::TextProps>().content);
    return out;
}

inline bool contains_text(const Node& root, std::string_view content) {
    return find_if(root, [&](const Node& n) { return is_text(n, content); }) != nullptr;
}

// The first text node reading exactly `content`.
inline const Node* find_text(const Node& root, std::string_view content) {
    return find_if(root, [&](const Node& n) { return is_text(n, content); });
}

// The props of the first text reading `content`; fails the test when there is none.
inline const ui::TextProps* text_props(const Node& root, std::string_view content) {
    const Node* n = find_text(root, content);
    return n ? &n->as<ui::TextProps>() : nullptr;
}

// The nearest ancestor of `kind` of every node `pred` accepts, innermost first.
template <class Pred>
std::vector<const Node*> enclosing_all(const Node& root, NodeKind kind, Pred&& pred) {
    std::vector<const Node*> out;
    walk(root, [&](const Node& n, const std::vector<const Node*>& ancestors) {
        if (!pred(n)) return;
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            if ((*it)->kind() == kind) {
                out.push_back(*it);
                return;
            }
        }
    });
    return out;
}

template <class Pred>
const Node* enclosing(const Node& root, NodeKind kind, Pred&& pred) {
    auto all = enclosing_all(root, kind, std::forward<Pred>(pred));
    return all.empty() ? nullptr : all.front();
}

// The nearest ancestor of `kind` of the first text reading `content`.
inline const Node* enclosing_text(const Node& root, NodeKind kind, std::string_view content) {
    return enclosing(root, kind, [&](const Node& n) { return is_text(n, content); });
}

// Buttons holding a text that reads `label` anywhere in their content
// (the innermost button when buttons nest).
inline std::vector<const Node*> buttons_with(const Node& root, std::string_view label) {
    return enclosing_all(root, NodeKind::Button, [&](const Node& n) { return is_text(n, label); });
}

inline const Node* button_with(const Node& root, std::string_view label) {
    return enclosing_text(root, NodeKind::Button, label);
}

// The first text input with this placeholder.
inline const Node* find_input(const Node& root, std::string_view placeholder) {
    return find_if(root, [&](const Node& n) {
        return n.kind() == NodeKind::TextInput && n.as<ui::TextInputProps>().placeholder == placeholder;
    });
}

// The first pick list offering an option labelled `label`.
inline const Node* find_pick_list_with(const Node& root, std::string_view label) {
    return find_if(root, [&](const Node& n) {
        if (n.kind() != NodeKind::PickList) return false;
        for (const auto& l : n.as<ui::PickListProps>().labels)
            if (l == label) return true;
        return false;
    });
}

// The label of a pick list's selected option, if any.
inline std::optional<std::string> selected_label(const Node& pick_list) {
    const auto& p = pick_list.as<ui::PickListProps>();
    if (!p.selected || *p.selected >= p.labels.size()) return std::nullopt;
    return p.labels[*p.selected];
}

// ---- what a node sends ----------------------------------------------------------

// A button's press message; none for a disabled button.
template <class Msg>
std::optional<Msg> press(const ui::Element<Msg>& tree, const Node& node) {
    const ui::Handler<Msg>* h = tree.handler(node);
    return h ? h->press : std::nullopt;
}

// The message a text input makes for the new text `typed`; none for a read-only input.
template <class Msg>
std::optional<Msg> input(const ui::Element<Msg>& tree, const Node& node, std::string typed) {
    const ui::Handler<Msg>* h = tree.handler(node);
    if (!h || !h->input) return std::nullopt;
    return h->input(std::move(typed));
}

// A text input's Enter message, if any.
template <class Msg>
std::optional<Msg> submit(const ui::Element<Msg>& tree, const Node& node) {
    const ui::Handler<Msg>* h = tree.handler(node);
    return h ? h->submit : std::nullopt;
}

// A pick list's message for each option, in option order.
template <class Msg>
std::vector<Msg> options(const ui::Element<Msg>& tree, const Node& node) {
    const ui::Handler<Msg>* h = tree.handler(node);
    return h ? h->options : std::vector<Msg>{};
}

// Every button whose press sends exactly `message`.
template <class Msg>
std::vector<const Node*> buttons_sending(const ui::Element<Msg>& tree, const Msg& message) {
    return find_all_if(tree.node(), [&](const Node& n) {
        if (n.kind() != NodeKind::Button) return false;
        auto m = press(tree, n);
        return m && *m == message;
    });
}

// ---- looks ------------------------------------------------------------------

// The style callbacks ignore the toolkit theme; any theme will do here.
inline const ui::Theme& any_theme() {
    static const ui::Theme theme{"test", ui::Palette{}};
    return theme;
}

inline ui::ButtonAppearance look(const ui::ButtonProps& b, ui::Status status) {
    return (*b.style)(any_theme(), status);
}
// A button as drawn now: disabled when it has no message.
inline ui::ButtonAppearance button_look(const Node& button) {
    const auto& p = button.as<ui::ButtonProps>();
    return look(p, p.enabled ? ui::Status::Active : ui::Status::Disabled);
}
inline ui::ContainerAppearance container_look(const Node& container) {
    return (*container.as<ui::ContainerProps>().style)(any_theme());
}

// ---- layout -----------------------------------------------------------------

// The rectangles of every node `pred` accepts, walking the tree and its layout
// side by side.
template <class Pred>
std::vector<ui::Rect> rects_where(const Node& node, const ui::LayoutNode& laid, Pred&& pred) {
    std::vector<ui::Rect> out;
    std::function<void(const Node&, const ui::LayoutNode&)> go = [&](const Node& n, const ui::LayoutNode& l) {
        if (pred(n)) out.push_back(l.bounds);
        for (std::size_t i = 0; i < n.children.size() && i < l.children.size(); ++i) go(n.children[i], l.children[i]);
    };
    go(node, laid);
    return out;
}

inline std::vector<ui::Rect> text_rects(const Node& node, const ui::LayoutNode& laid, std::string_view content) {
    return rects_where(node, laid, [&](const Node& n) { return is_text(n, content); });
}

// The laid-out rectangle of a given node of the tree (found by address).
inline std::optional<ui::Rect> rect_of(const Node& root, const ui::LayoutNode& laid, const Node* target) {
    auto found = rects_where(root, laid, [&](const Node& n) { return &n == target; });
    if (found.empty()) return std::nullopt;
    return found.front();
}

inline bool inside(const ui::Rect& inner, const ui::Rect& outer, float tolerance = 0.01f) {
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance &&
           inner.right() <= outer.right() + tolerance && inner.bottom() <= outer.bottom() + tolerance;
}

// Nodes that leave their parent's rectangle (a scrollable's content may run
// below it, never beside it), described for a failure message; a node that
// leaves is reported, its children are not.
inline std::vector<std::string> overflows(const Node& root, const ui::LayoutNode& laid, float tolerance = 0.01f) {
    std::vector<std::string> out;
    std::function<void(const Node&, const ui::LayoutNode&, const ui::Rect&, bool)> go =
        [&](const Node& n, const ui::LayoutNode& l, const ui::Rect& parent, bool scrolled) {
            const ui::Rect& r = l.bounds;
            const bool ok_x = r.x >= parent.x - tolerance && r.right() <= parent.right() + tolerance;
            const bool ok_y = scrolled || (r.y >= parent.y - tolerance && r.bottom() <= parent.bottom() + tolerance);
            if (!ok_x || !ok_y) {
                out.push_back("kind " + std::to_string(static_cast<int>(n.kind())) + " \"" +
                              ui::label_of(n).substr(0, 40) + "\" at " + std::to_string(r.x) + "," +
                              std::to_string(r.y) + " size " + std::to_string(r.width) + "x" +
                              std::to_string(r.height));
                return;
            }
            for (std::size_t i = 0; i < n.children.size() && i < l.children.size(); ++i)
                go(n.children[i], l.children[i], r, n.kind() == NodeKind::Scrollable);
        };
    go(root, laid, laid.bounds, false);
    return out;
}

}  // namespace velorin::gui::testing
