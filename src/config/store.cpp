/*
 * Loads, validates and writes the configuration file and keeps a ConfigStore in step with it. The
 * store remembers a FileStamp of what it last read or wrote, and its edit methods change the copy
 * in memory and queue a ConfigEdit. save, or take_save answered later by note_saved, hands the
 * queued edits and the stamp to write_checked, which, when the file no longer matches the stamp,
 * loads what it holds now, replays the edits on it and writes that instead; the store then adopts
 * the result.
 */
#include "config/store.hpp"

#include "config/toml_format.hpp"
#include "config/toml_limits.hpp"
#include "config/validate.hpp"
#include "util/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace velorin::config {
namespace {

ConfigError io_error(int error) { return Io{std::generic_category().message(error)}; }

// Stops at the first network that fails, in file order, and returns its error; active_network is
// not checked here.
Result<void, ConfigError> validate_all(const AppConfig& config) {
    for (const NetworkConfig& network : config.networks) {
        if (auto checked = validate(network); !checked) return checked;
    }
    return {};
}

// A parse fault becomes TomlRead with the reader's full display, faulty line included; text that
// parses but holds an invalid network returns that network's validation kind.
Result<AppConfig, ConfigError> config_from_text(std::string_view text) {
    auto config = parse_app_config(text);
    if (!config) return fail(ConfigError{TomlRead{format_toml_read_error(config.error())}});
    if (auto checked = validate_all(*config); !checked) return fail(std::move(checked.error()));
    return std::move(*config);
}

// Size and time of the file now, with `contents` as its bytes; none when nothing is there.
Result<std::optional<FileStamp>, ConfigError> stat_stamp(const std::filesystem::path& path, std::string contents) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::optional<FileStamp>();
        return fail(io_error(errno));
    }
    // Nanoseconds since the epoch: a time of 5 s and 250 ns gives 5'000'000'250, and an int64_t
    // holds about 292 years of them.
    const std::int64_t modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return std::optional<FileStamp>(FileStamp{static_cast<std::uintmax_t>(info.st_size), modified, std::move(contents)});
}

// What the file holds now, read whole; none when nothing is there.
Result<std::optional<FileStamp>, ConfigError> read_stamp(const std::filesystem::path& path) {
    // The first stat only tells whether anything is there; the stamp's size and time come from a
    // second stat after the read, paired with the bytes read.
    auto before = stat_stamp(path, {});
    if (!before || !*before) return before;
    auto text = read_toml_file(path);
    if (!text) {
        if (text.error().kind == ReadFailure::Kind::NotFound) return std::optional<FileStamp>();
        return fail(ConfigError{Io{std::move(text.error().text)}});
    }
    return stat_stamp(path, std::move(*text));
}

// The stamp of a file just written with `text`.
FileStamp written_stamp(const std::filesystem::path& path, std::string text) {
    // A stat that fails or finds nothing falls back to the text's size with time 0, which a real
    // file's stamp will almost always differ from, so the next checked save reads the file again.
    auto stamp = stat_stamp(path, text);
    if (stamp && *stamp) return std::move(**stamp);
    return FileStamp{text.size(), 0, std::move(text)};
}

}  // namespace

Result<AppConfig, ConfigError> load_config_file(const std::filesystem::path& path) {
    auto text = read_toml_file(path);
    if (!text) return fail(ConfigError{Io{std::move(text.error().text)}});
    return config_from_text(*text);
}

Result<ConfigWritten, ConfigError> write_checked(const std::filesystem::path& path, std::string text,
                                                 const SaveCheck& check, const WriteText& write) {
    ConfigWritten result;
    // Without a known stamp the file is not read: `now` stays empty and `text` is written as it
    // is.
    Result<std::optional<FileStamp>, ConfigError> now = std::optional<FileStamp>();
    if (check.known) now = read_stamp(path);
    if (!now) return fail(std::move(now.error()));
    // A file that is gone is written again from memory.
    if (*now && **now != *check.known) {
        auto current = config_from_text((*now)->contents);
        // Nothing is written, so the other writer's text stays; the load error is nested as the
        // detail.
        if (!current) return fail(ConfigError{ChangedFileUnloadable{format_config_error(current.error())}});
        apply_edits(*current, check.edits);
        // The merged configuration is checked again before it is written, since no earlier
        // validation covered it.
        if (auto valid = validate_all(*current); !valid) return fail(std::move(valid.error()));
        auto merged = config_file_text(*current);
        if (!merged) return fail(std::move(merged.error()));
        text = std::move(*merged);
        result.reloaded = std::move(*current);
    }
    if (auto written = write(path, text, config_file_mode); !written) {
        return fail(ConfigError{Io{std::move(written.error())}});
    }
    // Taken after the write, so the next save compares against the file as this write left it.
    result.stamp = written_stamp(path, std::move(text));
    return result;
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
    // Anything found at the path is read; a read or load failure is returned and the file is left
    // untouched.
    if (::stat(path.c_str(), &info) == 0) {
        auto text = read_toml_file(path);
        if (!text) return fail(ConfigError{Io{std::move(text.error().text)}});
        auto config = config_from_text(*text);
        if (!config) return fail(std::move(config.error()));
        // If the file vanished between the read and this stat, on_disk stays empty and the next
        // save writes without a check.
        auto stamp = stat_stamp(path, std::move(*text));
        if (!stamp) return fail(std::move(stamp.error()));
        ConfigStore store{path, std::move(*config)};
        if (*stamp) store.on_disk = std::move(**stamp);
        return store;
    }
    // Only a path where nothing exists gets the default: any other failure to
    // look at it must not end with an existing file replaced.
    if (errno != ENOENT) return fail(io_error(errno));
    AppConfig config = default_app_config();
    auto text = config_file_text(config);
    if (!text) return fail(std::move(text.error()));
    if (auto written = write_file_atomically(path, *text, config_file_mode); !written) {
        return fail(ConfigError{Io{std::move(written.error())}});
    }
    ConfigStore store{path, std::move(config)};
    store.on_disk = written_stamp(path, std::move(*text));
    return store;
}

// Every failure returns before config, on_disk or unsaved are touched, so a failed save can be
// retried with the same edits.
Result<void, ConfigError> ConfigStore::save() {
    auto text = saved_text();
    if (!text) return fail(std::move(text.error()));
    // The queued edits go with the check, so a changed file gets them replayed rather than
    // overwritten by the whole copy in memory.
    auto written = write_checked(path, std::move(*text), SaveCheck{on_disk, unsaved}, write_file_atomically);
    if (!written) return fail(std::move(written.error()));
    on_disk = std::move(written->stamp);
    if (written->reloaded) config = std::move(*written->reloaded);
    unsaved.clear();
    return {};
}

Result<std::pair<std::string, SaveCheck>, ConfigError> ConfigStore::take_save(std::uint64_t serial) {
    auto text = saved_text();
    if (!text) return fail(std::move(text.error()));
    SaveCheck check{on_disk, unsaved};
    in_flight[serial] = std::exchange(unsaved, {});
    return std::pair{std::move(*text), std::move(check)};
}

void ConfigStore::note_saved(std::uint64_t serial, const Result<std::optional<ConfigWritten>, ConfigError>& outcome) {
    std::vector<ConfigEdit> answered;
    // The map keeps serials sorted, so this takes every waiting save up to `serial`: with 3, 4 and
    // 7 waiting and serial 4, the edits of 3 then 4 are answered and 7 waits.
    while (!in_flight.empty() && in_flight.begin()->first <= serial) {
        auto& edits = in_flight.begin()->second;
        answered.insert(answered.end(), std::make_move_iterator(edits.begin()), std::make_move_iterator(edits.end()));
        in_flight.erase(in_flight.begin());
    }
    // On failure the answered edits go before the newer unsaved ones, so the next save replays all
    // of them in their order.
    if (!outcome) {
        answered.insert(answered.end(), std::make_move_iterator(unsaved.begin()), std::make_move_iterator(unsaved.end()));
        unsaved = std::move(answered);
        return;
    }
    // An unchecked success drops the answered edits and keeps the old stamp.
    if (!*outcome) return;
    const ConfigWritten& written = **outcome;
    on_disk = written.stamp;
    if (!written.reloaded) return;
    // Saves still under way were computed from the old copy; they will find
    // the file changed and make their own edits on it too.
    config = *written.reloaded;
    // Replayed in ascending serial, then the unsaved edits, on top of the reloaded file.
    for (const auto& [later, edits] : in_flight) apply_edits(config, edits);
    apply_edits(config, unsaved);
}

Result<std::string, ConfigError> ConfigStore::saved_text() const {
    if (auto checked = validate_all(config); !checked) return fail(std::move(checked.error()));
    return config_file_text(config);
}

const NetworkConfig* ConfigStore::find_active_network() const {
    // Points into config.networks, so any change to that vector (an upsert that appends, a
    // removal) can leave it dangling.
    const auto found = std::find_if(config.networks.begin(), config.networks.end(),
                                    [&](const NetworkConfig& network) { return network.name == config.active_network; });
    return found == config.networks.end() ? nullptr : &*found;
}

void ConfigStore::replace_identity(std::string_view name, IdentityConfig identity) {
    const auto found = std::find_if(config.networks.begin(), config.networks.end(),
                                    [&](const NetworkConfig& network) { return network.name == name; });
    if (found == config.networks.end()) return;
    NetworkConfig before = *found;
    found->identity = std::move(identity);
    // The copy taken before the change and the result both go in the edit, so a replay can carry
    // over just the changed fields.
    unsaved.push_back(ConfigEdit{ConfigEdit::Network{std::string(name), std::move(before), *found}});
}

void ConfigStore::remove_network(std::string_view name) {
    unsaved.push_back(ConfigEdit{ConfigEdit::Remove{std::string(name)}});
    std::erase_if(config.networks, [&](const NetworkConfig& network) { return network.name == name; });
    // Runs even when nothing was removed, so a dangling active name moves on too.
    if (config.active_network == name) {
        // With networks A and B and A active, removing A makes B active; removing the only network
        // leaves the name empty.
        config.active_network = config.networks.empty() ? std::string() : config.networks.front().name;
    }
}

void ConfigStore::upsert_network(NetworkConfig network) {
    const auto found = std::find_if(config.networks.begin(), config.networks.end(),
                                    [&](const NetworkConfig& existing) { return existing.name == network.name; });
    std::optional<NetworkConfig> before;
    if (found != config.networks.end()) before = *found;
    // Recorded while `network` is still whole, before it is moved below; `before` is empty for a
    // new name, so a replay adds it.
    unsaved.push_back(ConfigEdit{ConfigEdit::Network{network.name, std::move(before), network}});
    if (found != config.networks.end()) *found = std::move(network);
    else config.networks.push_back(std::move(network));
}

void ConfigStore::set_active_network(std::string_view name) {
    config.active_network = std::string(name);
    unsaved.push_back(ConfigEdit{ConfigEdit::Active{config.active_network}});
}

}  // namespace velorin::config
