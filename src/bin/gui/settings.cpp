/*
 * Reads and writes the interface settings file as flat TOML. parse_ui_settings first rejects keys
 * nested too deep, then parses the text with toml++, then a SettingsReader reads the twelve keys
 * one by one, stopping at the first bad one; absent keys keep the record's defaults.
 * format_ui_settings writes the same twelve keys back from the same name tables, so an
 * enumerator's position in its table is both the value it parses to and the name it is written as.
 * load_ui_settings treats a missing file as nothing to apply and puts the path before any error,
 * and write_ui_settings hands the text to write_file_atomically.
 */
#include "bin/gui/settings.hpp"

#include "config/toml_limits.hpp"
#include "util/atomic_file.hpp"

#include <toml++/toml.h>

#include <cstdint>
#include <string_view>

namespace velorin::gui {
namespace {

using namespace std::string_literals;

// Each table is indexed by its enum's underlying value, so the order must follow the enum's
// declaration: swapping two names would silently swap the values read from and written to existing
// files.
constexpr std::string_view theme_mode_names[] = {"dark", "light"};
constexpr std::string_view density_names[] = {"compact", "normal"};
constexpr std::string_view log_detail_names[] = {"minimal", "normal", "verbose"};

// Relies on the table having one entry per enumerator, in declaration order; the enum is cast
// straight to an index.
template <class Enum, std::size_t N>
std::string_view name_of(const std::string_view (&names)[N], Enum value) {
    return names[static_cast<std::size_t>(value)];
}

std::string position_of(const toml::node& node) {
    const toml::source_position begin = node.source().begin;
    return "line " + std::to_string(begin.line) + ", column " + std::to_string(begin.column);
}

std::string expected_type_error(std::string_view key, std::string_view expected, const toml::node& node) {
    return "invalid type for `" + std::string(key) + "` at " + position_of(node) + ": expected " +
           std::string(expected);
}

// Reads the fields of one table into a record; the first fault is kept and ends
// the reading, so a single bad key rejects the whole file.
class SettingsReader {
public:
    // Keeps a reference, so the table must outlive the reader.
    explicit SettingsReader(const toml::table& table) : table_(table) {}

    // An absent key leaves the field at its default; a value of the wrong type records the error
    // and leaves the field unchanged.
    void boolean(std::string_view key, bool& field) {
        const toml::node* node = find(key);
        if (node == nullptr) return;
        if (const auto* value = node->as_boolean()) {
            field = value->get();
        } else {
            error_ = expected_type_error(key, "a boolean", *node);
        }
    }

    // Only a size the steppers can reach: a larger one can push the very
    // controls that would undo it out of the window.
    void size(std::string_view key, FontSizeRange range, std::uint32_t& field) {
        const toml::node* node = find(key);
        if (node == nullptr) return;
        const auto* value = node->as_integer();
        if (value == nullptr) {
            error_ = expected_type_error(key, "an integer", *node);
            return;
        }
        // Compared as a 64-bit value before narrowing, so negative numbers and values too large
        // for 32 bits both fail the range check instead of wrapping.
        const std::int64_t number = value->get();
        // For example chat_font_size = 50 against the range 11 to 40 gives "invalid value for
        // `chat_font_size` at ...: 50 is not between 11 and 40".
        if (number < range.min || number > range.max) {
            error_ = "invalid value for `" + std::string(key) + "` at " + position_of(*node) + ": " +
                     std::to_string(number) + " is not between " + std::to_string(range.min) + " and " +
                     std::to_string(range.max);
            return;
        }
        // The check above keeps the number inside the range, so the cast cannot truncate.
        field = static_cast<std::uint32_t>(number);
    }

    // Exact, case-sensitive match; the matching index becomes the enum value, so "light" at index
    // 1 gives ThemeMode::Light.
    template <class Enum, std::size_t N>
    void choice(std::string_view key, const std::string_view (&names)[N], Enum& field) {
        const std::string* text = string(key);
        if (text == nullptr) return;
        for (std::size_t i = 0; i < N; ++i) {
            if (*text == names[i]) {
                field = static_cast<Enum>(i);
                return;
            }
        }
        unknown_variant(key, *text, names);
    }

    void language(std::string_view key, Language& field) {
        const std::string* text = string(key);
        if (text == nullptr) return;
        if (const std::optional<Language> language = language_from_code(*text)) {
            field = *language;
            return;
        }
        // Lists the codes in all_languages order only to build the error's list of accepted
        // values.
        std::string_view codes[language_count];
        for (std::size_t i = 0; i < language_count; ++i) codes[i] = language_code(all_languages[i]);
        unknown_variant(key, *text, codes);
    }

    [[nodiscard]] const std::optional<std::string>& error() const { return error_; }

private:
    // Null when the key is absent or an earlier key already failed.
    const toml::node* find(std::string_view key) {
        // Once an error is set, every later lookup returns null, so the remaining reads do nothing
        // and the first error stays the reported one.
        if (error_) return nullptr;
        return table_.get(key);
    }

    // The pointer refers to the string inside the table's node and is valid only while the table
    // lives.
    const std::string* string(std::string_view key) {
        const toml::node* node = find(key);
        if (node == nullptr) return nullptr;
        if (const auto* value = node->as_string()) return &value->get();
        error_ = expected_type_error(key, "a string", *node);
        return nullptr;
    }

    // Built with append: g++ 12 warns falsely (-Wrestrict) on a literal + std::string.
    template <std::size_t N>
    void unknown_variant(std::string_view key, std::string_view text, const std::string_view (&names)[N]) {
        std::string message = "unknown variant `";
        message.append(text).append("` for `").append(key).append("` at ");
        // Looks the key up again for its position; it is known to exist because string() found it.
        message.append(position_of(*table_.get(key))).append(", expected one of ");
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) message.append(", ");
            message.append("`").append(names[i]).append("`");
        }
        error_ = std::move(message);
    }

    const toml::table& table_;
    std::optional<std::string> error_;
};

std::string parse_error_text(std::size_t line, std::size_t column, std::string_view description) {
    return std::string("TOML parse error at line ")
        .append(std::to_string(line))
        .append(", column ")
        .append(std::to_string(column))
        .append(": ")
        .append(description);
}

}  // namespace

Result<StoredUiSettings, std::string> parse_ui_settings(std::string_view text, const std::string& source) {
    // The parser must never see a key nested deep enough to overflow its stack.
    if (const auto deep = config::find_too_deep_key(text)) {
        return fail(parse_error_text(deep->begin.line, deep->begin.column, config::key_depth_message()));
    }
    // toml::parse reports malformed text by throwing parse_error, caught below and turned into the
    // same message shape as the depth check.
    toml::table table;
    try {
        table = toml::parse(text, std::string_view(source));
    } catch (const toml::parse_error& error) {
        const toml::source_position begin = error.source().begin;
        return fail(parse_error_text(begin.line, begin.column, error.description()));
    }

    // Starts from the record's defaults, so a file that leaves out keys still yields a complete
    // record.
    StoredUiSettings settings;
    SettingsReader reader(table);
    // When several keys are bad, the error reported is the first in this order of calls, not the
    // first in the file.
    reader.choice("theme_mode", theme_mode_names, settings.theme_mode);
    reader.boolean("log_open", settings.log_open);
    reader.choice("density", density_names, settings.ui.density);
    reader.size("chat_font_size", chat_font_sizes, settings.ui.chat_font_size);
    reader.size("ui_font_size", ui_font_sizes, settings.ui.ui_font_size);
    reader.boolean("show_timestamps", settings.ui.show_timestamps);
    reader.boolean("show_joins_parts", settings.ui.show_joins_parts);
    reader.boolean("show_notices", settings.ui.show_notices);
    reader.boolean("confirm_close", settings.ui.confirm_close);
    reader.boolean("show_log", settings.ui.show_log);
    reader.choice("log_detail", log_detail_names, settings.ui.log_detail);
    reader.language("language", settings.ui.language);
    // The only point where a read failure surfaces; fields read before the failing key are
    // discarded with the record.
    if (reader.error()) return fail(*reader.error());
    return settings;
}

std::string format_ui_settings(const StoredUiSettings& settings) {
    // Values are quoted exactly as they appear in the name tables and language codes.
    const auto quoted = [](std::string_view name) { return std::string("\"").append(name).append("\""); };
    const auto boolean = [](bool value) { return value ? "true"s : "false"s; };
    const UiSettings& ui = settings.ui;
    std::string text;
    const auto line = [&text](std::string_view key, const std::string& value) {
        text.append(key).append(" = ").append(value).append("\n");
    };
    line("theme_mode", quoted(name_of(theme_mode_names, settings.theme_mode)));
    line("log_open", boolean(settings.log_open));
    line("density", quoted(name_of(density_names, ui.density)));
    line("chat_font_size", std::to_string(ui.chat_font_size));
    line("ui_font_size", std::to_string(ui.ui_font_size));
    line("show_timestamps", boolean(ui.show_timestamps));
    line("show_joins_parts", boolean(ui.show_joins_parts));
    line("show_notices", boolean(ui.show_notices));
    line("confirm_close", boolean(ui.confirm_close));
    line("show_log", boolean(ui.show_log));
    line("log_detail", quoted(name_of(log_detail_names, ui.log_detail)));
    line("language", quoted(language_code(ui.language)));
    return text;
}

Result<std::optional<StoredUiSettings>, std::string> load_ui_settings(const std::filesystem::path& path) {
    const std::string shown = path.string();
    auto text = config::read_toml_file(path);
    if (!text) {
        // A missing file is success with an empty optional; any other read failure is an error
        // carrying the path.
        if (text.error().kind == ReadFailure::Kind::NotFound) return std::optional<StoredUiSettings>();
        return fail("no se pudo leer " + shown + ": " + text.error().text);
    }
    Result<StoredUiSettings, std::string> parsed = parse_ui_settings(*text, shown);
    // The path goes before the parser's text, which already names line and column.
    if (!parsed) return fail(shown + " no es válido: " + parsed.error());
    return std::optional<StoredUiSettings>(std::move(*parsed));
}

std::string format_ui_settings_write_error(const UiSettingsWriteError& error) {
    return "no se pudo escribir " + error.path + ": " + error.reason;
}

Result<void, UiSettingsWriteError> write_ui_settings(const StoredUiSettings& settings,
                                                     const std::filesystem::path& path) {
    // Through a temporary file and a rename, so an interrupted write never leaves
    // a truncated settings file behind.
    Result<void, std::string> written = write_file_atomically(path, format_ui_settings(settings), ui_settings_mode);
    // The string error from the atomic write becomes a UiSettingsWriteError paired with the path
    // it concerns.
    if (!written) return fail(UiSettingsWriteError{path.string(), std::move(written.error())});
    return {};
}

}  // namespace velorin::gui
