/*
 * Turns each widget callback's payload into the matching UiMessage alternative, one function per
 * input, pick list or scroll area. Text is moved into the message rather than copied. None of them
 * reads or changes state; update decides what each message does.
 */
#include "bin/gui/views/callbacks.hpp"

#include <utility>

namespace velorin::gui {

// Called once per option while the top bar's network pick list is built, so each option carries
// its message before any choice is made.
UiMessage msg_network_selected(std::string name) { return UiMessage::NetworkSelected{std::move(name)}; }
UiMessage msg_nickname_changed(std::string text) { return UiMessage::NicknameChanged{std::move(text)}; }
UiMessage msg_join_input_changed(std::string text) { return UiMessage::JoinInputChanged{std::move(text)}; }
UiMessage msg_input_changed(std::string text) { return UiMessage::InputChanged{std::move(text)}; }
UiMessage msg_channel_filter_changed(std::string text) { return UiMessage::ChannelFilterChanged{std::move(text)}; }
// Enum and scroll payloads are small and taken by value, with nothing to move.
UiMessage msg_density_selected(UiDensity density) { return UiMessage::DensitySelected{density}; }
UiMessage msg_log_detail_selected(LogDetail detail) { return UiMessage::LogDetailSelected{detail}; }
UiMessage msg_language_selected(Language language) { return UiMessage::LanguageSelected{language}; }
UiMessage msg_form_name_changed(std::string text) { return UiMessage::FormNameChanged{std::move(text)}; }
UiMessage msg_form_host_changed(std::string text) { return UiMessage::FormHostChanged{std::move(text)}; }
UiMessage msg_form_port_changed(std::string text) { return UiMessage::FormPortChanged{std::move(text)}; }
UiMessage msg_form_transport_selected(config::TransportKind transport) {
    return UiMessage::FormTransportSelected{transport};
}
UiMessage msg_form_nickname_changed(std::string text) { return UiMessage::FormNicknameChanged{std::move(text)}; }
UiMessage msg_form_username_changed(std::string text) { return UiMessage::FormUsernameChanged{std::move(text)}; }
UiMessage msg_form_realname_changed(std::string text) { return UiMessage::FormRealnameChanged{std::move(text)}; }
UiMessage msg_form_auto_join_changed(std::string text) { return UiMessage::FormAutoJoinChanged{std::move(text)}; }
// Two messages for two lists, so the receiver can tell which list scrolled.
UiMessage msg_sidebar_scrolled(ui::ScrollPosition position) { return UiMessage::SidebarScrolled{position}; }
UiMessage msg_users_scrolled(ui::ScrollPosition position) { return UiMessage::UsersScrolled{position}; }

}  // namespace velorin::gui
