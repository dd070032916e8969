#pragma once

// Whether a panel fits the space it is given: no box leaves it sideways, and
// no text needs more width than its box (a long word that cannot wrap, or a
// label squeezed to nothing by its neighbours).

#include "ui/defaults.hpp"
#include "ui/layout.hpp"
#include "ui/node.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velorin::gui::testing {

struct FitProblem {
    std::string what;
    ui::Rect bounds;
};

inline std::vector<FitProblem> fit_problems(const ui::Node& root, const ui::LayoutNode& laid, float width,
                                            const ui::TextMeasurer& measurer) {
    std::vector<FitProblem> out;
    std::function<void(const ui::Node&, const ui::LayoutNode&)> go = [&](const ui::Node& n, const ui::LayoutNode& l) {
        if (l.bounds.x < -0.01f || l.bounds.right() > width + 0.01f) out.push_back({"outside", l.bounds});
        if (n.kind() == ui::NodeKind::Text) {
            const auto& t = n.as<ui::TextProps>();
            std::optional<float> wrap_at;
            if (t.wrapping != ui::Wrapping::None) wrap_at = l.bounds.width;
            // At the size layout drew it, which a text with a least size may have stepped down to.
            const float size = l.text_size > 0 ? l.text_size : ui::drawn_text_size(t.size);
            ui::Size need = measurer.measure(t.content, t.font, size, wrap_at, t.wrapping);
            if (need.width > l.bounds.width + 0.01f) out.push_back({"text too wide: " + t.content, l.bounds});
        }
        for (std::size_t i = 0; i < n.children.size() && i < l.children.size(); ++i) go(n.children[i], l.children[i]);
    };
    go(root, laid);
    return out;
}

// The first problems, one a line, for a failure message; empty when none.
inline std::string fit_report(const std::vector<FitProblem>& problems) {
    std::string out;
    for (std::size_t i = 0; i < problems.size() && i < 5; ++i) out += problems[i].what.substr(0, 60) + "\n";
    return out;
}

}  // namespace velorin::gui::testing
