#include "config/store.hpp"

#include "config/toml_format.hpp"
#include "config/toml_limits.hpp"
#include "config/validate.hpp"
#include "util/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace velorin::config {
namespace {

ConfigError io_error(int error) { return Io{std::generic_category().message(error)}; }

Result<void, ConfigError> validate_all(const AppConfig& config) {
    for (const NetworkConfig& network : config.networks) {
        if (auto checked = validate(network); !checked) return checked;
    }
    return {};
}

}  // namespace

Result<AppConfig, ConfigError> load_config_file(const std::filesystem::path& path) {
    auto text = read_toml_file(path);
    if (!text) return fail(ConfigError{Io{std::move(text.error().text)}});
    auto config = parse_app_config(*text);
    if (!config) return fail(ConfigError{TomlRead{format_toml_read_error(config.error())}});
    if (auto checked = validate_all(*config); !checked) return fail(std::move(checked.error()));
    return std::move(*config);
}

Result<std::string, ConfigError> config_file_text(const AppConfig& config) {
    auto text = serialize_app_config(config);
    if (!text) return fail(ConfigError{TomlWrite{text.error().message}});
    // The reader would refuse such a file at the next start, and every network with it.
    if (text->size() > max_toml_file_size) return fail(ConfigError{TomlWrite{text_too_large_message()}});
    return std::move(*text);
}

Result<void, ConfigError> write_config_file(const std::filesystem::path& path, const AppConfig& config) {
    auto text = config_file_text(config);
    if (!text) return fail(std::move(text.error()));
    auto written = write_file_atomically(path, *text, config_file_mode);
    if (!written) return fail(ConfigError{Io{std::move(written.error())}});
    return {};
}

Result<ConfigStore, ConfigError> load_or_create_config(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        auto config = load_config_file(path);
        if (!config) return fail(std::move(config.error()));
        return ConfigStore{path, std::move(*config)};
    }
    // Only a path where nothing exists gets the default: any other failure to
    // look at it must not end with an existing file replaced.
    if (errno != ENOENT) return fail(io_error(errno));
    AppConfig config = default_app_config();
    if (auto written = write_config_file(path, config); !written) return fail(std::move(written.error()));
    return ConfigStore{path, std::move(config)};
}

Result<void, ConfigError> ConfigStore::save() const {
    if (auto checked = validate_all(config); !checked) return checked;
    return write_config_file(path, config);
}

Result<std::string, ConfigError> ConfigStore::saved_text() const {
    if (auto checked = validate_all(config); !checked) return fail(std::move(checked.error()));
    return config_file_text(config);
}

const NetworkConfig* ConfigStore::find_active_network() const {
    const auto found = std::find_if(config.networks.begin(), config.networks.end(),
                                    [&](const NetworkConfig& network) { return network.name == config.active_network; });
    return found == config.networks.end() ? nullptr : &*found;
}

void ConfigStore::replace_identity(std::string_view name, IdentityConfig identity) {
    const auto found = std::find_if(config.networks.begin(), config.networks.end(),
                                    [&](const NetworkConfig& network) { return network.name == name; });
    if (found != config.networks.end()) found->identity = std::move(identity);
}

void ConfigStore::remove_network(std::string_view name) {
    std::erase_if(config.networks, [&](const NetworkConfig& network) { return network.name == name; });
    // Runs even when nothing was removed, so a dangling active name moves on too.
    if (config.active_network == name) {
        config.active_network = config.networks.empty() ? std::string() : config.networks.front().name;
    }
}

void ConfigStore::upsert_network(NetworkConfig network) {
    const auto found = std::find_if(config.networks.begin(), config.networks.end(),
                                    [&](const NetworkConfig& existing) { return existing.name == network.name; });
    if (found != config.networks.end()) *found = std::move(network);
    else config.networks.push_back(std::move(network));
}

void ConfigStore::set_active_network(std::string_view name) { config.active_network = std::string(name); }

}  // namespace velorin::config
