/*
 * Declares the payload-to-message wrappers that views hand to text inputs, pick lists and
 * scrollables. Each takes exactly the value its widget reports, a string, an enum or a scroll
 * position, and returns a UiMessage. The includes bring in the enum and message types these
 * signatures name.
 */
#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "bin/gui/translations.hpp"
#include "config/records.hpp"

#include <string>

// What a text input's new text or a pick list's choice becomes; each only wraps
// its argument, so inputs can hold them as plain function pointers.
namespace velorin::gui {

// Unlike the others, the top bar calls this directly for each network option instead of passing it
// as a pointer.
[[nodiscard]] UiMessage msg_network_selected(std::string name);
[[nodiscard]] UiMessage msg_nickname_changed(std::string text);
[[nodiscard]] UiMessage msg_join_input_changed(std::string text);
[[nodiscard]] UiMessage msg_input_changed(std::string text);
[[nodiscard]] UiMessage msg_channel_filter_changed(std::string text);
[[nodiscard]] UiMessage msg_density_selected(UiDensity density);
[[nodiscard]] UiMessage msg_log_detail_selected(LogDetail detail);
[[nodiscard]] UiMessage msg_language_selected(Language language);
[[nodiscard]] UiMessage msg_form_name_changed(std::string text);
[[nodiscard]] UiMessage msg_form_host_changed(std::string text);
[[nodiscard]] UiMessage msg_form_port_changed(std::string text);
[[nodiscard]] UiMessage msg_form_transport_selected(config::TransportKind transport);
[[nodiscard]] UiMessage msg_form_nickname_changed(std::string text);
[[nodiscard]] UiMessage msg_form_username_changed(std::string text);
[[nodiscard]] UiMessage msg_form_realname_changed(std::string text);
[[nodiscard]] UiMessage msg_form_auto_join_changed(std::string text);
[[nodiscard]] UiMessage msg_sidebar_scrolled(ui::ScrollPosition position);
[[nodiscard]] UiMessage msg_users_scrolled(ui::ScrollPosition position);

}  // namespace velorin::gui
