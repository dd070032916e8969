#pragma once

#include "config/records.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velorin::config {

// One change the user made to the configuration, kept so that it can be made
// again on a file that someone else changed in the meantime: only what the
// user changed is carried over, and what the file says now stays otherwise.
struct ConfigEdit {
    // The first network of that name went from `before` to `after`; with no
    // `before` it was added.
    struct Network {
        std::string name;
        std::optional<NetworkConfig> before;
        NetworkConfig after;
        bool operator==(const Network&) const = default;
    };
    // Every network of that name removed, as ConfigStore::remove_network does.
    struct Remove {
        std::string name;
        bool operator==(const Remove&) const = default;
    };
    struct Active {
        std::string name;
        bool operator==(const Active&) const = default;
    };

    std::variant<Network, Remove, Active> value;
    bool operator==(const ConfigEdit&) const = default;
};

// Makes the edit again on `config`. A changed network takes only the fields
// that differ between before and after; a network the file no longer has is
// added whole.
void apply_edit(AppConfig& config, const ConfigEdit& edit);

void apply_edits(AppConfig& config, const std::vector<ConfigEdit>& edits);

}  // namespace velorin::config
