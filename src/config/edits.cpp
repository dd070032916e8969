/*
 * Applies ConfigEdits to an AppConfig in order. A network edit appends a new network or overwrites
 * an existing one. When the edit carries a before value, it merges instead: only fields that
 * differ between before and after are written, so other fields changed elsewhere survive. A
 * removal drops every network of that name and moves the active network if needed.
 */
#include "config/edits.hpp"

#include "util/overloaded.hpp"

#include <algorithm>

namespace velorin::config {

namespace {

template <class T>
void take_change(T& target, const T& before, const T& after) {
    // A field the edit left alone keeps the target's value, even if the target has changed since
    // the before value was taken.
    if (before != after) target = after;
}

void merge_server(ServerConfig& target, const ServerConfig& before, const ServerConfig& after) {
    take_change(target.host, before.host, after.host);
    take_change(target.port, before.port, after.port);
    take_change(target.transport, before.transport, after.transport);
    take_change(target.password, before.password, after.password);
    take_change(target.tls, before.tls, after.tls);
}

void merge_network(NetworkConfig& target, const NetworkConfig& before, const NetworkConfig& after) {
    take_change(target.name, before.name, after.name);
    IdentityConfig& identity = target.identity;
    take_change(identity.nickname, before.identity.nickname, after.identity.nickname);
    take_change(identity.alternate_nicknames, before.identity.alternate_nicknames, after.identity.alternate_nicknames);
    take_change(identity.username, before.identity.username, after.identity.username);
    take_change(identity.realname, before.identity.realname, after.identity.realname);
    // Servers pair up by place while the list kept its length on both sides;
    // otherwise the user's list is taken as it is.
    if (before.servers.size() == after.servers.size() && target.servers.size() == before.servers.size()) {
        for (std::size_t i = 0; i < target.servers.size(); ++i) {
            merge_server(target.servers[i], before.servers[i], after.servers[i]);
        }
    } else {
        take_change(target.servers, before.servers, after.servers);
    }
    take_change(target.auto_join, before.auto_join, after.auto_join);
    take_change(target.preferred_capabilities, before.preferred_capabilities, after.preferred_capabilities);
}

void apply_network(AppConfig& config, const ConfigEdit::Network& edit) {
    auto& networks = config.networks;
    const auto found =
        std::ranges::find_if(networks, [&](const NetworkConfig& network) { return network.name == edit.name; });
    if (found == networks.end()) {
        networks.push_back(edit.after);
    } else if (edit.before) {
        merge_network(*found, *edit.before, edit.after);
    } else {
        *found = edit.after;
    }
}

void apply_remove(AppConfig& config, const std::string& name) {
    std::erase_if(config.networks, [&](const NetworkConfig& network) { return network.name == name; });
    if (config.active_network == name) {
        // When the active network is removed, the first remaining network becomes active, or the
        // name is empty when none remain.
        config.active_network = config.networks.empty() ? std::string() : config.networks.front().name;
    }
}

}  // namespace

void apply_edit(AppConfig& config, const ConfigEdit& edit) {
    std::visit(Overloaded{
                   [&](const ConfigEdit::Network& e) { apply_network(config, e); },
                   [&](const ConfigEdit::Remove& e) { apply_remove(config, e.name); },
                   [&](const ConfigEdit::Active& e) { config.active_network = e.name; },
               },
               edit.value);
}

void apply_edits(AppConfig& config, const std::vector<ConfigEdit>& edits) {
    // Edits apply in order, so each one sees the result of those before it.
    for (const ConfigEdit& edit : edits) apply_edit(config, edit);
}

}  // namespace velorin::config
