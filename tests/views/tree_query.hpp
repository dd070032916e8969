#pragma once

// Finding widgets in view trees by what a person sees: a label, a placeholder,
// the message a control sends. Every finder walks the tree in pre-order (a
// parent before its children, children in order), so "first" means the
// outermost, topmost match.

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

template <class Msg>
using Elem = ui::Element<Msg>;

// The direct children of an element: a button's, container's or scrollable's
// content, a row's or column's children, a stack's layers.
template <class Msg>
std::vector<const Elem<Msg>*> children_of(const Elem<Msg>& e) {
    std::vector<const Elem<Msg>*> out;
    if (auto* b = e.template as<ui::Button<Msg>>()) out.push_back(&*b->content);
    if (auto* c = e.template as<ui::Container<Msg>>()) out.push_back(&*c->content);
    if (auto* s = e.template as<ui::Scrollable<Msg>>()) out.push_back(&*s->content);
    if (auto* r = e.template as<ui::Row<Msg>>())
        for (auto& c : r->children) out.push_back(&c);
    if (auto* c = e.template as<ui::Column<Msg>>())
        for (auto& ch : c->children) out.push_back(&ch);
    if (auto* s = e.template as<ui::Stack<Msg>>())
        for (auto& l : s->layers) out.push_back(&l);
    return out;
}

// Calls fn(element, ancestors) for every element; ancestors run from the root
// down to the parent.
template <class Msg, class Fn>
void walk(const Elem<Msg>& root, Fn&& fn) {
    std::vector<const Elem<Msg>*> ancestors;
    std::function<void(const Elem<Msg>&)> go = [&](const Elem<Msg>& e) {
        fn(e, static_cast<const std::vector<const Elem<Msg>*>&>(ancestors));
        ancestors.push_back(&e);
        for (const Elem<Msg>* c : children_of(e)) go(*c);
        ancestors.pop_back();
    };
    go(root);
}

template <class Msg, class Pred>
std::vector<const Elem<Msg>*> find_all_if(const Elem<Msg>& root, Pred&& pred) {
    std::vector<const Elem<Msg>*> out;
    walk(root, [&](const Elem<Msg>& e, const auto&) {
        if (pred(e)) out.push_back(&e);
    });
    return out;
}

template <class Msg, class Pred>
const Elem<Msg>* find_if(const Elem<Msg>& root, Pred&& pred) {
    auto all = find_all_if(root, std::forward<Pred>(pred));
    return all.empty() ? nullptr : all.front();
}

// Every widget of kind W, in pre-order.
template <class W, class Msg>
std::vector<const W*> all_of(const Elem<Msg>& root) {
    std::vector<const W*> out;
    walk(root, [&](const Elem<Msg>& e, const auto&) {
        if (auto* w = e.template as<W>()) out.push_back(w);
    });
    return out;
}

// Every text's content, in reading order.
template <class Msg>
std::vector<std::string> texts(const Elem<Msg>& root) {
    std::vector<std::string> out;
    for (const ui::Text* t : all_of<ui::Text>(root)) out.push_back(t->props.content);
    return out;
}

template <class Msg>
bool contains_text(const Elem<Msg>& root, std::string_view content) {
    for (const ui::Text* t : all_of<ui::Text>(root))
        if (t->props.content == content) return true;
    return false;
}

// The first text whose content is exactly `content`.
template <class Msg>
const ui::Text* find_text(const Elem<Msg>& root, std::string_view content) {
    for (const ui::Text* t : all_of<ui::Text>(root))
        if (t->props.content == content) return t;
    return nullptr;
}

// The element (not just its Text) of the first text reading `content`.
template <class Msg>
const Elem<Msg>* find_text_element(const Elem<Msg>& root, std::string_view content) {
    return find_if(root, [&](const Elem<Msg>& e) {
        auto* t = e.template as<ui::Text>();
        return t && t->props.content == content;
    });
}

// Buttons that hold a text reading `label` anywhere in their content, innermost
// button first when buttons nest.
template <class Msg>
std::vector<const ui::Button<Msg>*> find_buttons(const Elem<Msg>& root, std::string_view label) {
    std::vector<const ui::Button<Msg>*> out;
    walk(root, [&](const Elem<Msg>& e, const std::vector<const Elem<Msg>*>& ancestors) {
        auto* t = e.template as<ui::Text>();
        if (!t || t->props.content != label) return;
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            if (auto* b = (*it)->template as<ui::Button<Msg>>()) {
                out.push_back(b);
                return;
            }
        }
    });
    return out;
}

template <class Msg>
const ui::Button<Msg>* find_button(const Elem<Msg>& root, std::string_view label) {
    auto all = find_buttons(root, label);
    return all.empty() ? nullptr : all.front();
}

// Buttons whose press sends exactly `message`.
template <class Msg>
std::vector<const ui::Button<Msg>*> buttons_sending(const Elem<Msg>& root, const Msg& message) {
    std::vector<const ui::Button<Msg>*> out;
    for (auto* b : all_of<ui::Button<Msg>>(root))
        if (b->message && *b->message == message) out.push_back(b);
    return out;
}

// The first text input with this placeholder.
template <class Msg>
const ui::TextInput<Msg>* find_input(const Elem<Msg>& root, std::string_view placeholder) {
    for (auto* i : all_of<ui::TextInput<Msg>>(root))
        if (i->props.placeholder == placeholder) return i;
    return nullptr;
}

// The first pick list offering an option labelled `label`.
template <class Msg>
const ui::PickList<Msg>* find_pick_list_with(const Elem<Msg>& root, std::string_view label) {
    for (auto* p : all_of<ui::PickList<Msg>>(root))
        for (auto& o : p->options)
            if (o.label == label) return p;
    return nullptr;
}

template <class Msg>
std::vector<std::string> option_labels(const ui::PickList<Msg>& list) {
    std::vector<std::string> out;
    for (auto& o : list.options) out.push_back(o.label);
    return out;
}

// The label of the selected option, if any.
template <class Msg>
std::optional<std::string> selected_label(const ui::PickList<Msg>& list) {
    if (!list.props.selected || *list.props.selected >= list.options.size()) return std::nullopt;
    return list.options[*list.props.selected].label;
}

// The nearest ancestor of kind W of the first element that `pred` accepts.
template <class W, class Msg, class Pred>
const W* enclosing(const Elem<Msg>& root, Pred&& pred) {
    const W* found = nullptr;
    bool done = false;
    walk(root, [&](const Elem<Msg>& e, const std::vector<const Elem<Msg>*>& ancestors) {
        if (done || !pred(e)) return;
        done = true;
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            if (auto* w = (*it)->template as<W>()) {
                found = w;
                return;
            }
    });
    return found;
}

// The nearest ancestor of kind W of the first text reading `content`.
template <class W, class Msg>
const W* enclosing_text(const Elem<Msg>& root, std::string_view content) {
    return enclosing<W>(root, [&](const Elem<Msg>& e) {
        auto* t = e.template as<ui::Text>();
        return t && t->props.content == content;
    });
}

// ---- looks ------------------------------------------------------------------

// The style callbacks ignore the toolkit theme; any theme will do here.
inline const ui::Theme& any_theme() {
    static const ui::Theme theme{"test", ui::Palette{}};
    return theme;
}

template <class Msg>
ui::ButtonAppearance look(const ui::Button<Msg>& b, ui::Status status) {
    return (*b.props.style)(any_theme(), status);
}
// A button as drawn now: disabled when it has no message.
template <class Msg>
ui::ButtonAppearance look(const ui::Button<Msg>& b) {
    return look(b, b.message ? ui::Status::Active : ui::Status::Disabled);
}
template <class Msg>
ui::ContainerAppearance look(const ui::Container<Msg>& c) {
    return (*c.props.style)(any_theme());
}

// ---- layout -----------------------------------------------------------------

// The rectangles of every node `pred` accepts, walking the lowered tree and its
// layout side by side.
template <class Pred>
std::vector<ui::Rect> rects_where(const ui::Node& node, const ui::LayoutNode& laid, Pred&& pred) {
    std::vector<ui::Rect> out;
    std::function<void(const ui::Node&, const ui::LayoutNode&)> go = [&](const ui::Node& n, const ui::LayoutNode& l) {
        if (pred(n)) out.push_back(l.bounds);
        for (std::size_t i = 0; i < n.children.size() && i < l.children.size(); ++i) go(n.children[i], l.children[i]);
    };
    go(node, laid);
    return out;
}

inline std::vector<ui::Rect> text_rects(const ui::Node& node, const ui::LayoutNode& laid, std::string_view content) {
    return rects_where(node, laid, [&](const ui::Node& n) {
        return n.kind() == ui::NodeKind::Text && n.as<ui::TextProps>().content == content;
    });
}

// Every rectangle in the laid-out tree, for checks that nothing leaves the window.
inline std::vector<ui::Rect> all_rects(const ui::LayoutNode& laid) {
    std::vector<ui::Rect> out;
    std::function<void(const ui::LayoutNode&)> go = [&](const ui::LayoutNode& l) {
        out.push_back(l.bounds);
        for (auto& c : l.children) go(c);
    };
    go(laid);
    return out;
}

inline bool inside(const ui::Rect& inner, const ui::Rect& outer, float tolerance = 0.01f) {
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance &&
           inner.right() <= outer.right() + tolerance && inner.bottom() <= outer.bottom() + tolerance;
}

}  // namespace velorin::gui::testing
