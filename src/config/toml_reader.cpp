/*
 * Turns the program's configuration text into an AppConfig, and turns any failure into a message
 * that can be shown. parse_app_config first rejects over-deep key paths, then lets toml++ build a
 * table tree, and a Reader walks that tree field by field while keeping the key path it is in, so
 * that a failure can say where it happened. Parser errors and the Reader's own ReadFailure
 * exceptions both become a TomlReadError holding a message, an optional span, the key path and a
 * copy of the text. format_toml_read_error renders that error either as a marked source line or as
 * the message followed by the key path.
 */
#include "config/toml_format.hpp"

#include "config/toml_limits.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>

using namespace std::literals;

namespace velorin::config {
namespace {

// Thrown inside the reader only; parse_app_config turns it into the error value.
struct ReadFailure {
    // Ready-to-show text; the span and key path say where the reader stopped.
    std::string message;
    std::optional<TextSpan> span;
    // The Reader's key path at the moment of the throw; list positions are never part of it.
    std::vector<std::string> keys;
};

std::optional<TextSpan> span_of(const toml::source_region& region) {
    if (region.begin.line == 0) return std::nullopt;
    return TextSpan{{region.begin.line, region.begin.column}, {region.end.line, region.end.column}};
}

// Texts and names in the reader's messages stand in double quotes, with a
// backslash before '"' and '\\', the escapes \n, \r, \t and \0, and every
// other control byte as \u{hex} (lower-case hex digits, no leading zeros).
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    // Eight bytes hold the at most two hex digits of one byte with room to spare.
                    std::array<char, 8> digits{};
                    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), byte, 16).ptr;
                    out += "\\u{";
                    out.append(digits.data(), end);
                    out += '}';
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Fixed notation in the shortest form that reads back as the same value; an integral value such as
// 3.0 prints as 3, so ".0" is added to keep it visibly a float.
std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // 400 bytes cover the widest fixed rendering of a double, whose largest finite values have 309
    // integer digits.
    std::array<char, 400> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed).ptr;
    std::string text(buffer.data(), end);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// What was found, in the reader's words. A date-time reads as a map, as its
// decoders see it.
std::string describe(const toml::node& node) {
    // Example: an integer 42 reads as integer `42`, while arrays and tables are named without
    // their contents.
    switch (node.type()) {
        case toml::node_type::string: return "string " + quote(node.as_string()->get());
        case toml::node_type::integer: return "integer `" + std::to_string(node.as_integer()->get()) + "`";
        case toml::node_type::floating_point: return "floating point `" + float_text(node.as_floating_point()->get()) + "`";
        case toml::node_type::boolean: return node.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
        case toml::node_type::array: return "sequence";
        default: return "map";
    }
}

// Used for the payload of a transport table; types outside the six named here fall to "datetime".
std::string_view type_name(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "string";
        case toml::node_type::integer: return "integer";
        case toml::node_type::floating_point: return "float";
        case toml::node_type::boolean: return "boolean";
        case toml::node_type::array: return "array";
        case toml::node_type::table: return "table";
        default: return "datetime";
    }
}

bool is_date_time(const toml::node& node) {
    return node.is_date() || node.is_time() || node.is_date_time();
}

// The entries of a table in the order they were written (toml++ keeps them sorted).
std::vector<std::pair<const toml::key*, const toml::node*>> entries_in_file_order(const toml::table& table) {
    // The pointers point into `table`, which must outlive the returned vector.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, value] : table) entries.emplace_back(&key, &value);
    // Keys are ordered by where each one begins, line first and then column, so the first failure
    // reported is the one written first; stable_sort keeps toml++'s order for equal positions.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.first->source().begin;
        const auto& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return entries;
}

// How read_record sees one struct: its name for messages, its field names in position order and,
// at the same index, whether each field must appear. Both spans must have the same length.
struct RecordShape {
    std::string_view name;
    std::span<const std::string_view> fields;
    std::span<const bool> required;
};

class Reader {
public:
    // The fill callback gets the field's index in `fields`, so index 0 is active_network and any
    // other index is networks.
    AppConfig read_app(const toml::node& node) {
        static constexpr std::string_view fields[] = {"active_network", "networks"};
        static constexpr bool required[] = {true, true};
        AppConfig out;
        read_record(node, {"AppConfig", fields, required}, [&](std::size_t index, const toml::node& value) {
            if (index == 0) out.active_network = read_string(value);
            else out.networks = read_list<NetworkConfig>(value, &Reader::read_network);
        });
        return out;
    }

private:
    // Keys from the root to the field being read; read_record pushes and pops around each field,
    // and each ReadFailure takes a copy.
    std::vector<std::string> path_;

    // Throwing unwinds the whole reader at once; parse_app_config catches the ReadFailure.
    [[noreturn]] void fail_at(const toml::source_region& region, std::string message) {
        throw ReadFailure{std::move(message), span_of(region), path_};
    }

    [[noreturn]] void invalid_type(const toml::node& node, std::string_view expected) {
        fail_at(node.source(), "invalid type: " + describe(node) + ", expected " + std::string(expected));
    }

    // Matches the table's keys to the record's fields (unknown keys are skipped
    // with their values), then reports the first required field left out. An
    // array gives the fields by position.
    void read_record(const toml::node& node, const RecordShape& shape,
                     const std::function<void(std::size_t, const toml::node&)>& fill) {
        if (const toml::table* table = node.as_table()) {
            std::vector<bool> seen(shape.fields.size(), false);
            // Keys not in the shape are skipped without reading their values, so those values may
            // hold anything.
            for (const auto& [key, value] : entries_in_file_order(*table)) {
                const auto found = std::find(shape.fields.begin(), shape.fields.end(), key->str());
                if (found == shape.fields.end()) continue;
                const auto index = static_cast<std::size_t>(found - shape.fields.begin());
                // The key is on the path only while its value is read, so an error inside names
                // it, while a missing-field error names the enclosing record.
                path_.emplace_back(key->str());
                fill(index, *value);
                path_.pop_back();
                seen[index] = true;
            }
            // Only the first required field missing in shape order is reported; a server without
            // port and tls reports `port`.
            for (std::size_t i = 0; i < shape.fields.size(); ++i) {
                if (shape.required[i] && !seen[i]) fail_at(node.source(), "missing field `" + std::string(shape.fields[i]) + "`");
            }
            return;
        }
        if (const toml::array* array = node.as_array()) {
            // The positional form needs every field, optional ones too, and ignores elements past
            // the last; a ServerConfig given as a four-element array fails with invalid length 4,
            // expected struct ServerConfig with 5 elements.
            if (array->size() < shape.fields.size()) {
                fail_at(node.source(), "invalid length " + std::to_string(array->size()) + ", expected struct " +
                                           std::string(shape.name) + " with " + std::to_string(shape.fields.size()) +
                                           " elements");
            }
            // Array elements add nothing to the key path.
            for (std::size_t i = 0; i < shape.fields.size(); ++i) fill(i, *array->get(i));
            return;
        }
        // A date-time counts as an empty map, so the error is the record's first field missing
        // (required in every shape here) rather than a type error.
        if (is_date_time(node)) fail_at(node.source(), "missing field `" + std::string(shape.fields.front()) + "`");
        invalid_type(node, "struct " + std::string(shape.name));
    }

    template <class T>
    std::vector<T> read_list(const toml::node& node, T (Reader::*read_element)(const toml::node&)) {
        // Only a TOML array is accepted; a table is never read as a list.
        const toml::array* array = node.as_array();
        if (array == nullptr) invalid_type(node, "a sequence");
        // invalid_type never returns, so `array` is not null from here on.
        std::vector<T> out;
        out.reserve(array->size());
        for (const toml::node& element : *array) out.push_back((this->*read_element)(element));
        return out;
    }

    std::string read_string(const toml::node& node) {
        if (const auto* value = node.as_string()) return value->get();
        // invalid_type is [[noreturn]], so the end of this function is never reached; the same
        // holds for the readers below.
        invalid_type(node, "a string");
    }

    std::vector<std::string> read_strings(const toml::node& node) { return read_list<std::string>(node, &Reader::read_string); }

    std::filesystem::path read_path(const toml::node& node) {
        if (const auto* value = node.as_string()) return std::filesystem::path(value->get());
        invalid_type(node, "path string");
    }

    bool read_bool(const toml::node& node) {
        if (const auto* value = node.as_boolean()) return value->get();
        invalid_type(node, "a boolean");
    }

    // Any TOML integer fits int64; values outside 0..65535, such as 70000 or -1, fail with an
    // invalid value message instead of wrapping.
    std::uint16_t read_port(const toml::node& node) {
        const auto* value = node.as_integer();
        if (value == nullptr) invalid_type(node, "u16");
        const std::int64_t number = value->get();
        if (number < 0 || number > 65535) {
            fail_at(node.source(), "invalid value: integer `" + std::to_string(number) + "`, expected u16");
        }
        return static_cast<std::uint16_t>(number);
    }

    // A name, or a table whose one entry is a name holding an empty table or array.
    TransportKind read_transport(const toml::node& node) {
        // Returns a TransportKind for both accepted names; for any other name fail_at throws,
        // which lets the lambda's return type be deduced from the two returns.
        const auto by_name = [&](std::string_view name, const toml::source_region& region) {
            if (name == "TlsTcp") return TransportKind::TlsTcp;
            if (name == "SecureWebSocket") return TransportKind::SecureWebSocket;
            fail_at(region, "unknown variant `" + std::string(name) + "`, expected `TlsTcp` or `SecureWebSocket`");
        };
        // Accepted forms: transport = "TlsTcp", or a one-entry table such as { TlsTcp = {} } or {
        // SecureWebSocket = [] }.
        if (const auto* value = node.as_string()) return by_name(value->get(), node.source());
        const toml::table* table = node.as_table();
        if (table == nullptr) fail_at(node.source(), "wanted string or table");
        if (table->empty()) fail_at(node.source(), "wanted exactly 1 element, found 0 elements");
        if (table->size() > 1) fail_at(node.source(), "wanted exactly 1 element, more than 1 element");
        const auto entry = table->begin();  // the entry refers into the iterator
        const toml::key& key = entry->first;
        const toml::node& payload = entry->second;
        // In the table form a wrong name is marked at the key, not at the whole table.
        const TransportKind kind = by_name(key.str(), key.source());
        if (const toml::table* inner = payload.as_table()) {
            if (!inner->empty()) fail_at(payload.source(), "expected empty table");
        } else if (const toml::array* inner_array = payload.as_array()) {
            if (!inner_array->empty()) fail_at(payload.source(), "expected empty array");
        } else {
            // Any other payload, such as { TlsTcp = 1 }, fails naming its type: expected table,
            // found integer.
            fail_at(payload.source(), "expected table, found " + std::string(type_name(payload)));
        }
        return kind;
    }

    // Every network field is required; the switch cases follow the fields array, with default
    // taking the last one.
    NetworkConfig read_network(const toml::node& node) {
        static constexpr std::string_view fields[] = {"name", "servers", "identity", "auto_join",
                                                      "preferred_capabilities"};
        static constexpr bool required[] = {true, true, true, true, true};
        NetworkConfig out;
        read_record(node, {"NetworkConfig", fields, required}, [&](std::size_t index, const toml::node& value) {
            switch (index) {
                case 0: out.name = read_string(value); break;
                case 1: out.servers = read_list<ServerConfig>(value, &Reader::read_server); break;
                case 2: out.identity = read_identity(value); break;
                case 3: out.auto_join = read_strings(value); break;
                default: out.preferred_capabilities = read_strings(value); break;
            }
        });
        return out;
    }

    ServerConfig read_server(const toml::node& node) {
        static constexpr std::string_view fields[] = {"host", "port", "transport", "password", "tls"};
        // Only password may be left out of a server; the TLS settings must be present.
        static constexpr bool required[] = {true, true, true, false, true};
        ServerConfig out;
        read_record(node, {"ServerConfig", fields, required}, [&](std::size_t index, const toml::node& value) {
            switch (index) {
                case 0: out.host = read_string(value); break;
                case 1: out.port = read_port(value); break;
                case 2: out.transport = read_transport(value); break;
                case 3: out.password = read_string(value); break;
                default: out.tls = read_tls(value); break;
            }
        });
        return out;
    }

    TlsConfig read_tls(const toml::node& node) {
        static constexpr std::string_view fields[] = {"verify_certificates", "accept_invalid_certificates",
                                                      "pinned_fingerprint", "client_certificate", "client_key"};
        // Only the two flags are required; the fingerprint and client paths stay unset when
        // absent.
        static constexpr bool required[] = {true, true, false, false, false};
        TlsConfig out;
        read_record(node, {"TlsConfig", fields, required}, [&](std::size_t index, const toml::node& value) {
            switch (index) {
                case 0: out.verify_certificates = read_bool(value); break;
                case 1: out.accept_invalid_certificates = read_bool(value); break;
                case 2: out.pinned_fingerprint = read_string(value); break;
                case 3: out.client_certificate = read_path(value); break;
                default: out.client_key = read_path(value); break;
            }
        });
        return out;
    }

    IdentityConfig read_identity(const toml::node& node) {
        static constexpr std::string_view fields[] = {"nickname", "alternate_nicknames", "username", "realname"};
        static constexpr bool required[] = {true, true, true, true};
        IdentityConfig out;
        read_record(node, {"IdentityConfig", fields, required}, [&](std::size_t index, const toml::node& value) {
            switch (index) {
                case 0: out.nickname = read_string(value); break;
                case 1: out.alternate_nicknames = read_strings(value); break;
                case 2: out.username = read_string(value); break;
                default: out.realname = read_string(value); break;
            }
        });
        return out;
    }
};

// toml++ words a repeated key or table as a redefinition.
std::string syntax_message(std::string_view description) {
    // Any other toml++ description is passed on word for word.
    if (description.find("cannot redefine existing") != std::string_view::npos) return "duplicate key";
    return std::string(description);
}

// Splits out line `number` (1-based) without its line break.
std::string_view line_of(std::string_view text, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t line = 1; line < number; ++line) {
        const std::size_t next = text.find('\n', start);
        // A line number past the end of the text gives an empty line.
        if (next == std::string_view::npos) return {};
        start = next + 1;
    }
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    // A CRLF line is shown without its carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A UTF-8 byte order mark at the start of the text is not printed.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    return line;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so é, two bytes, counts as
// one.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

// With a span the message follows a copy of the line with carets under the span, and the key path
// is not printed; without one the message is followed by the key path joined with dots, as in
// `networks.servers.port`.
std::string format_toml_read_error(const TomlReadError& error) {
    std::string out;
    if (error.span) {
        const TextSpan& span = *error.span;
        const std::string number = std::to_string(span.begin.line);
        const std::string_view content = line_of(error.source, span.begin.line);
        // Spans are 1-based; a column of 0 is treated as the first column.
        const std::size_t column = span.begin.column > 0 ? span.begin.column - 1 : 0;
        const std::size_t line_length = code_points(content);
        // A span reaching past its first line is marked to the end of that line.
        std::size_t marked = span.end.line != span.begin.line ? line_length
                             : span.end.column > span.begin.column ? span.end.column - span.begin.column
                                                                   : 1;
        // The carets are cut to what remains of the line, but never fewer than one. Example: the
        // line port = 70000 with a span from column 8 to 13 gives column 7, 5 marked and 12 - 7 =
        // 5 left, so five carets.
        marked = std::max<std::size_t>(1, std::min(marked, line_length > column ? line_length - column : 0));
        // The gutter is as wide as the line number plus the space after it, so the bars line up.
        const std::string gutter(number.size() + 1, ' ');

        out += "TOML parse error at line " + number + ", column " + std::to_string(column + 1) + "\n";
        out += gutter + "|\n";
        out += number + " | ";
        out += content;
        out += "\n";
        // The extra space matches the one printed after the bar on the source line.
        out += gutter + "|" + std::string(column + 1, ' ') + std::string(marked, '^') + "\n";
        out += error.message;
        return out;
    }
    out += error.message;
    if (!error.keys.empty()) {
        out += "\nin `";
        for (std::size_t i = 0; i < error.keys.size(); ++i) {
            if (i > 0) out += '.';
            out += error.keys[i];
        }
        out += '`';
    }
    return out;
}

Result<AppConfig, TomlReadError> parse_app_config(std::string_view text) {
    // The parser must never see a key nested deep enough to overflow its stack.
    if (const auto deep = find_too_deep_key(text)) {
        // The error has no key path and carries a copy of the text, which format_toml_read_error
        // needs to show the line.
        return fail(TomlReadError{key_depth_message(), deep, {}, std::string(text)});
    }
    try {
        // The name given becomes the source path in toml++'s regions and errors.
        const toml::table root = toml::parse(text, "velorinirc.toml"sv);
        // A fresh Reader starts with an empty key path.
        return Reader{}.read_app(root);
    } catch (const toml::parse_error& error) {
        return fail(TomlReadError{syntax_message(error.description()), span_of(error.source()), {}, std::string(text)});
    } catch (ReadFailure& failure) {
        return fail(TomlReadError{std::move(failure.message), failure.span, std::move(failure.keys), std::string(text)});
    }
}

}  // namespace velorin::config
