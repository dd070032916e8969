#include "bin/gui/views/frames.hpp"

#include "ui/defaults.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"

#include <utility>

namespace velorin::gui {

ui::Element<UiMessage> view_dialog_backdrop(ThemeMode mode, ui::Element<UiMessage> card) {
    // A card taller than the window scrolls. The scrollbar's gutter is always
    // kept on the right; as much room on the left keeps the card centred.
    auto scrolled = ui::scrollable(ui::container(std::move(card)).padding(ui::Padding(0, 0, 0, ui::kScrollbarWidth)));
    return ui::container(std::move(scrolled))
        .width(ui::Fill)
        .height(ui::Fill)
        .center()
        .style(container_style(mode, PanelKind::Backdrop));
}

ui::Element<UiMessage> view_panel_header_button(ThemeMode mode, std::string label, UiMessage message) {
    return ui::button(ui::text(std::move(label)).size(10).color(colors(mode).muted))
        .padding(ui::Padding(1, 4))
        .style(button_style(mode, ButtonKind::Ghost))
        .on_press(std::move(message));
}

}  // namespace velorin::gui
