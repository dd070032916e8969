#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "config/records.hpp"
#include "ui/element.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace velorin::gui {

// Fixed option labels, the same in every interface language.
[[nodiscard]] std::string_view density_label(UiDensity density) noexcept;
[[nodiscard]] std::string_view log_detail_label(LogDetail detail) noexcept;
[[nodiscard]] std::string_view transport_kind_label(config::TransportKind kind) noexcept;

// A label in the text colour that fills the rest of its row.
[[nodiscard]] ui::Element<UiMessage> view_setting_label(float size, ThemeMode mode, std::string text);

// A framed section: a muted monospace title above its rows.
[[nodiscard]] ui::Element<UiMessage> view_settings_section(float ui_font_size, ThemeMode mode, std::string title,
                                                          ui::Column<UiMessage> rows);

// A whole-row button showing On or Off; a press anywhere toggles the setting.
[[nodiscard]] ui::Element<UiMessage> view_toggle_row(const AppState& state, std::string label, bool value,
                                                    UiMessage message);

// Label, "-", the value, "+"; the bounds are the update function's concern.
[[nodiscard]] ui::Element<UiMessage> view_font_stepper(float ui_font_size, ThemeMode mode, std::string label,
                                                      std::uint32_t value, UiMessage decrease, UiMessage increase);

// The whole overlay: the backdrop with the settings card centred in it.
[[nodiscard]] ui::Element<UiMessage> view_settings(const AppState& state);

}  // namespace velorin::gui
