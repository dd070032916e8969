/*
 * Routes each UiMessage variant to the handler that changes AppState and may queue Effects, which
 * are returned to the caller to carry out. Every message counts as a change and advances
 * state.revision, except a tick that carried nothing and a scroll report for the position already
 * stored. Form field edits share edit_form through a pointer to the ServerForm member being
 * changed.
 */
#include "bin/gui/update.hpp"

#include "bin/gui/interface_actions.hpp"
#include "bin/gui/keyboard.hpp"
#include "bin/gui/network_actions.hpp"
#include "bin/gui/tick.hpp"
#include "util/overloaded.hpp"

#include <utility>

namespace velorin::gui {

Effects update(AppState& state, UiMessage message) {
    using M = UiMessage;
    // A fresh list per message; handlers only append to it.
    Effects effects;
    // Only the tick and the two scroll handlers can turn this to false; every other message is
    // assumed to change something.
    bool changed = true;
    // Each lambda takes its alternative by non-const reference so texts and names can be moved out
    // of the message. The scroll handlers store the new position with std::exchange and compare it
    // with the old one, so repeated reports at the same position leave the revision unchanged.
    std::visit(
        Overloaded{
            [&](M::Tick& m) { changed = handle_tick(state, std::move(m), effects); },
            [&](M::Event& m) { handle_key_event(state, m.event); },
            [&](M::ToggleTheme&) { toggle_theme(state, effects); },
            [&](M::NicknameChanged& m) { change_nickname(state, std::move(m.text)); },
            [&](M::NetworkSelected& m) { select_network(state, std::move(m.name)); },
            [&](M::OpenServerEditor&) { open_server_editor(state); },
            [&](M::CloseServerEditor&) { state.server_editor_open = false; },
            [&](M::OpenSettings&) { state.settings_open = true; },
            [&](M::CloseSettings&) { state.settings_open = false; },
            [&](M::OpenAbout&) { state.about_open = true; },
            [&](M::CloseAbout&) { state.about_open = false; },
            [&](M::NewNetwork&) { new_network(state); },
            [&](M::ValidateForm&) { validate_form(state); },
            [&](M::ApplyForm&) { commit_server_form(state, effects, false); },
            [&](M::SaveForm&) { commit_server_form(state, effects, true); },
            [&](M::FormNameChanged& m) { edit_form(state, &ServerForm::name, std::move(m.text)); },
            [&](M::FormHostChanged& m) { edit_form(state, &ServerForm::host, std::move(m.text)); },
            [&](M::FormPortChanged& m) { edit_form(state, &ServerForm::port, std::move(m.text)); },
            [&](M::FormTransportSelected& m) { select_form_transport(state, m.transport); },
            [&](M::FormNicknameChanged& m) { edit_form(state, &ServerForm::nickname, std::move(m.text)); },
            [&](M::FormUsernameChanged& m) { edit_form(state, &ServerForm::username, std::move(m.text)); },
            [&](M::FormRealnameChanged& m) { edit_form(state, &ServerForm::realname, std::move(m.text)); },
            [&](M::FormAutoJoinChanged& m) { edit_form(state, &ServerForm::auto_join, std::move(m.text)); },
            [&](M::DensitySelected& m) { select_density(state, effects, m.density); },
            [&](M::LogDetailSelected& m) { select_log_detail(state, effects, m.detail); },
            [&](M::LanguageSelected& m) { select_language(state, effects, m.language); },
            [&](M::ChatFontIncreased&) { increase_chat_font(state, effects); },
            [&](M::ChatFontDecreased&) { decrease_chat_font(state, effects); },
            [&](M::UiFontIncreased&) { increase_ui_font(state, effects); },
            [&](M::UiFontDecreased&) { decrease_ui_font(state, effects); },
            [&](M::ToggleTimestamps&) { toggle_timestamps(state, effects); },
            [&](M::ToggleJoinsParts&) { toggle_joins_parts(state, effects); },
            [&](M::ToggleNotices&) { toggle_notices(state, effects); },
            [&](M::ToggleConfirmClose&) { toggle_confirm_close(state, effects); },
            [&](M::ToggleShowLog&) { toggle_show_log(state, effects); },
            [&](M::ToggleChannelList&) { toggle_channel_list(state); },
            [&](M::ChannelFilterChanged& m) { change_channel_filter(state, std::move(m.text)); },
            [&](M::ToggleLogPanel&) { toggle_log_panel(state, effects); },
            [&](M::Connect&) { connect(state, effects); },
            [&](M::Disconnect&) { disconnect(state, effects); },
            [&](M::SelectBuffer& m) { select_buffer(state, m.key); },
            [&](M::JoinInputChanged& m) { state.join_input = std::move(m.text); },
            [&](M::JoinFromInput&) { join_from_input(state, effects); },
            [&](M::CloseBuffer& m) { close_buffer(state, effects, m.key); },
            [&](M::OpenPrivate& m) { choose_private(state, std::move(m.nick)); },
            [&](M::InputChanged& m) { change_input(state, std::move(m.text)); },
            [&](M::SubmitInput&) { submit_input(state, effects); },
            [&](M::ListChannels&) { list_channels(state, effects); },
            [&](M::JoinChannel& m) { join_listed_channel(state, effects, std::move(m.channel)); },
            [&](M::SidebarScrolled& m) { changed = std::exchange(state.sidebar_scroll, m.position) != m.position; },
            [&](M::UsersScrolled& m) { changed = std::exchange(state.users_scroll, m.position) != m.position; },
            [&](M::CommandNotSent& m) { note_command_not_sent(state, m); },
        },
        message.value);
    // The revision advances at most once per message, however much the handler changed.
    if (changed) ++state.revision;
    return effects;
}

}  // namespace velorin::gui
