#include "bin/gui/app_state.hpp"

#include <array>

namespace velorin::gui {

namespace {

// Indexed by the status value, in the status's declared order.
constexpr std::array<LinkState, 8> link_states = {
    LinkState::Disconnected,   // Disconnected
    LinkState::Connecting,     // Connected
    LinkState::Connecting,     // Negotiating
    LinkState::Connecting,     // Registering
    LinkState::Connected,      // Registered
    LinkState::Connected,      // Joined
    LinkState::Disconnecting,  // Disconnecting
    LinkState::Reconnecting,   // Reconnecting
};

}  // namespace

LinkState link_state_for(client::ConnectionStatus status) noexcept {
    return link_states[static_cast<std::size_t>(status)];
}

}  // namespace velorin::gui
