#pragma once

#include <QWidget>

#include <vector>

namespace velorin::ui::qt::testing {

// The widgets of a kind under `top` that are shown: not those waiting for
// deletion, nor rows scrolled out of view.
template <class W>
std::vector<W*> shown_widgets(QWidget* top) {
    std::vector<W*> out;
    for (W* w : top->findChildren<W*>()) {
        if (w->isVisibleTo(top)) out.push_back(w);
    }
    return out;
}

}  // namespace velorin::ui::qt::testing
