#pragma once

#include "bin/gui/translations.hpp"
#include "client/link_ending.hpp"
#include "client/state/history.hpp"

#include <optional>
#include <string>

namespace velorin::gui {

// Why the server ended the link, in the interface language around its own
// words; after an ending the client does not retry, also what the user can
// do ("... — Not trying again: type another nick and press Connect.").
[[nodiscard]] std::string link_ending_text(Language language, const client::LinkEnding& ending);

// The ending a history line tells, or none for any other line.
[[nodiscard]] std::optional<client::LinkEnding> link_ending_of(const client::MessageEntry& line);

}  // namespace velorin::gui
