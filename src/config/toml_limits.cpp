#include "config/toml_limits.hpp"

#include "util/text.hpp"

#include <utility>

namespace velorin::config {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Wider than TOML's letters, digits, '-' and '_': every key the parser reads
// is read the same way here.
bool ends_bare_key(char c) {
    switch (c) {
        case ' ': case '\t': case '\r': case '\n': case '.': case '=': case '[': case ']':
        case '{': case '}': case ',': case '#': case '"': case '\'':
            return true;
        default:
            return false;
    }
}

bool ends_scalar(char c) { return c == ',' || c == ']' || c == '}' || c == '#' || c == '\n'; }

// Follows the structure of a TOML text just far enough to know how deep each
// key lies. The scan is as lenient as the parser or more, so on any text it
// reads the same keys as the parser up to the first fault the parser finds,
// and the parser builds nothing after that fault. Where the scan cannot follow
// the text, the text is not TOML, and the scan stops without a verdict.
//
// An array of tables on a header's path adds a level that is not counted;
// that at most doubles the real depth, still far below what the stack holds.
class DepthScan {
public:
    explicit DepthScan(std::string_view text) : text_(text) {}

    // The bytes of the first segment or bracket too deep, or none.
    std::optional<std::pair<std::size_t, std::size_t>> run() {
        std::size_t table_depth = 0;
        while (!stopped_) {
            skip_blank_lines();
            if (at_end()) break;
            if (peek() == '[') {
                table_depth = header();
            } else {
                key_value(table_depth);
            }
        }
        return fault_;
    }

private:
    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    [[nodiscard]] char peek() const { return text_[pos_]; }
    [[nodiscard]] bool next_is(std::string_view expected) const {
        return pos_ < text_.size() && text_.compare(pos_, expected.size(), expected) == 0;
    }

    void stop() { stopped_ = true; }

    void too_deep(std::size_t begin, std::size_t end) {
        fault_ = {begin, end};
        stop();
    }

    void skip_blanks() {
        while (!at_end() && is_blank(peek())) ++pos_;
    }

    // Blanks, line breaks and comments.
    void skip_blank_lines() {
        while (!at_end()) {
            const char c = peek();
            if (c == '#') {
                const std::size_t line_end = text_.find('\n', pos_);
                pos_ = line_end == std::string_view::npos ? text_.size() : line_end;
            } else if (is_blank(c) || c == '\r' || c == '\n') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // From an opening quote to just past the closing one, for all four kinds.
    void skip_string() {
        const char quote = peek();
        const bool basic = quote == '"';
        const std::string_view triple = basic ? "\"\"\"" : "'''";
        if (next_is(triple)) {
            pos_ += 3;
            while (!at_end()) {
                if (basic && peek() == '\\') {
                    pos_ += 2;
                } else if (next_is(triple)) {
                    // Up to two quotes of the content may stand right before the closing three.
                    while (!at_end() && peek() == quote) ++pos_;
                    return;
                } else {
                    ++pos_;
                }
            }
            stop();
            return;
        }
        ++pos_;
        while (!at_end()) {
            const char c = peek();
            if (c == '\n') break;
            if (basic && c == '\\') {
                pos_ += 2;
                continue;
            }
            ++pos_;
            if (c == quote) return;
        }
        stop();
    }

    // A dotted key whose first segment lies one below `depth`; returns the
    // depth of its last segment.
    std::size_t key(std::size_t depth) {
        for (;;) {
            skip_blanks();
            const std::size_t begin = pos_;
            if (!at_end() && (peek() == '"' || peek() == '\'')) {
                skip_string();
            } else {
                while (!at_end() && !ends_bare_key(peek())) ++pos_;
            }
            if (stopped_) return depth;
            if (pos_ == begin) {
                stop();
                return depth;
            }
            if (++depth > max_key_depth) {
                too_deep(begin, pos_);
                return depth;
            }
            skip_blanks();
            if (!next_is(".")) return depth;
            ++pos_;
        }
    }

    // "[a.b]" or "[[a.b]]"; returns the depth the keys below it start from.
    std::size_t header() {
        ++pos_;
        const bool array = next_is("[");
        if (array) ++pos_;
        // The element of an array of tables lies one level below the array;
        // that level is counted first, so the fault still falls on a segment.
        const std::size_t depth = key(array ? 1 : 0);
        if (stopped_) return depth;
        const std::string_view closing = array ? "]]" : "]";
        if (!next_is(closing)) {
            stop();
            return depth;
        }
        pos_ += closing.size();
        return depth;
    }

    void key_value(std::size_t depth) {
        depth = key(depth);
        if (stopped_) return;
        if (!next_is("=")) {
            stop();
            return;
        }
        ++pos_;
        value(depth);
    }

    void value(std::size_t depth) {
        skip_blanks();
        if (at_end()) {
            stop();
            return;
        }
        const char c = peek();
        if (c == '"' || c == '\'') {
            skip_string();
        } else if (c == '[') {
            array(depth);
        } else if (c == '{') {
            inline_table(depth);
        } else {
            // Numbers, booleans and date-times, a space inside a date-time included.
            const std::size_t begin = pos_;
            while (!at_end() && !ends_scalar(peek())) ++pos_;
            if (pos_ == begin) stop();
        }
    }

    // Each element of an array lies one level below it.
    void array(std::size_t depth) {
        const std::size_t begin = pos_++;
        if (++depth > max_key_depth) {
            too_deep(begin, pos_);
            return;
        }
        items_until("]", [&] { value(depth); });
    }

    // Its keys lie below the key that holds it; line breaks and a trailing
    // comma are let through, as newer TOML allows them.
    void inline_table(std::size_t depth) {
        ++pos_;
        items_until("}", [&] { key_value(depth); });
    }

    // Comma-separated items up to and past `closing`, with line breaks and
    // comments between them and a trailing comma let through.
    template <class Item>
    void items_until(std::string_view closing, Item item) {
        for (;;) {
            skip_blank_lines();
            if (next_is(closing)) break;
            item();
            if (stopped_) return;
            skip_blank_lines();
            if (!next_is(",")) break;
            ++pos_;
        }
        if (!next_is(closing)) {
            stop();
            return;
        }
        pos_ += closing.size();
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool stopped_ = false;
    std::optional<std::pair<std::size_t, std::size_t>> fault_;
};

// 1-based line and column of a byte offset, the column counted in code points
// as the parser counts it.
TextPosition position_at(std::string_view text, std::size_t offset) {
    TextPosition position{1, 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++position.column;
        }
    }
    return position;
}

static_assert(max_toml_file_size % (1024 * 1024) == 0, "the limit is told in whole MiB");
std::string size_limit_text() { return std::to_string(max_toml_file_size / (1024 * 1024)).append(" MiB"); }

}  // namespace

// Built with append: g++ 12 warns falsely (-Wrestrict) on a literal + std::string.
std::string file_too_large_message() { return std::string("file is larger than ").append(size_limit_text()); }

std::string text_too_large_message() { return std::string("file would be larger than ").append(size_limit_text()); }

Result<std::string, ReadFailure> read_toml_file(const std::filesystem::path& path) {
    auto text = read_regular_file(path, max_toml_file_size);
    if (!text) {
        if (text.error().kind == ReadFailure::Kind::TooLarge) text.error().text = file_too_large_message();
        return text;
    }
    if (!is_valid_utf8(*text)) return fail(ReadFailure{ReadFailure::Kind::Failed, "stream did not contain valid UTF-8"});
    return text;
}

std::string key_depth_message() {
    return std::string("key path nested too deeply (more than ")
        .append(std::to_string(max_key_depth))
        .append(" levels)");
}

std::optional<TextSpan> find_too_deep_key(std::string_view text) {
    const auto fault = DepthScan(text).run();
    if (!fault) return std::nullopt;
    return TextSpan{position_at(text, fault->first), position_at(text, fault->second)};
}

}  // namespace velorin::config
