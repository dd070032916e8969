/*
 * Text helpers over UTF-8 held in string_view. decode_at reads one strictly valid code point or
 * reports length 0, and trimming, whitespace search, validation, repair and UTF-16 counting all
 * walk the text with it. Invalid bytes are never whitespace. Counting steps past an invalid byte
 * one at a time, while repair skips a whole maximal ill-formed subpart for each replacement
 * character.
 */
#include "util/text.hpp"

#include <cstdint>

namespace velorin {
namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;  // 0 when the bytes at this position are not valid UTF-8
};

// Decodes one UTF-8 sequence starting at `pos`, rejecting overlongs, surrogates
// and values above U+10FFFF.
Decoded decode_at(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte picks the length and the smallest value that length may encode. For example,
    // C0 80 decodes to 0, which is below 0x80, so it is rejected as overlong.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return {0, 0};
    // A sequence cut off by the end of the text is invalid, so nothing past the end is read.
    if (pos + len > s.size()) return {0, 0};
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, len};
}

// Length of the UTF-8 sequence that ends at `end` (exclusive), 0 when invalid.
Decoded decode_before(std::string_view s, std::size_t end) {
    std::size_t start = end;
    // Steps back at most four bytes to the first byte that is not a continuation byte. The decode
    // from there must then end exactly at end, so a stray continuation byte fails.
    for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
        start = end - back;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
    }
    const Decoded d = decode_at(s, start);
    if (d.length == 0 || start + d.length != end) return {0, 0};
    return d;
}

// Bytes making up the maximal subpart of an ill-formed sequence at `pos`.
std::size_t invalid_prefix_length(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t expect = 1;
    unsigned char lo = 0x80, hi = 0xBF;
    // The second-byte bounds follow Unicode's table of well-formed sequences. After E0 the byte
    // must be at least A0, after ED at most 9F, and F0 and F4 narrow the range likewise. C0, C1
    // and F5 and above take one byte alone.
    if (b0 >= 0xC2 && b0 <= 0xDF) expect = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        expect = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        expect = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    }
    std::size_t len = 1;
    while (len < expect && pos + len < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos + len]);
        // Only the second byte has the narrowed range; later bytes need only be continuation
        // bytes. For example, E0 80 stops at length 1, so each of the two bytes gets its own
        // U+FFFD.
        if (len == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
        ++len;
    }
    return len;
}

}  // namespace

bool is_unicode_whitespace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded d = decode_at(text, pos);
        // Stops at the first invalid byte as well, since an invalid byte never counts as
        // whitespace.
        if (d.length == 0 || !is_unicode_whitespace(d.code_point)) break;
        pos += d.length;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const Decoded d = decode_before(text, end);
        if (d.length == 0 || !is_unicode_whitespace(d.code_point)) break;
        end -= d.length;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// Trimming the start is enough: a text that is empty after that has nothing left to trim at the
// end.
bool is_blank(std::string_view text) { return trim_start(text).empty(); }

bool contains_unicode_whitespace(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_at(text, pos);
        if (d.length != 0 && is_unicode_whitespace(d.code_point)) return true;
        // An invalid byte is skipped alone, so the scan resumes at the very next byte.
        pos += d.length == 0 ? 1 : d.length;
    }
    return false;
}

bool has_line_break_or_nul(std::string_view text) {
    // The explicit length of 3 keeps the NUL in the set; a plain literal would end at it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::pair<std::string_view, std::string_view> split_first_word(std::string_view text) {
    // A byte that starts no whitespace leaves the text unchanged under trim_start,
    // so this finds the first whitespace character without decoding twice.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const std::string_view from_here = text.substr(pos);
        const std::string_view trimmed = trim_start(from_here);
        // A shorter tail means whitespace starts at pos, and the trimmed tail is also the rest to
        // return. For example, "ab  c" yields "ab" and "c".
        if (trimmed.size() != from_here.size()) return {text.substr(0, pos), trimmed};
    }
    return {text, std::string_view{}};
}

std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string to_ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decode_at(bytes, pos);
        if (d.length == 0) return false;
        pos += d.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decode_at(bytes, pos);
        if (d.length != 0) {
            out.append(bytes.substr(pos, d.length));
            pos += d.length;
            continue;
        }
        // One U+FFFD per maximal subpart of an ill-formed sequence (Unicode 3.9).
        out.append("\xEF\xBF\xBD");
        pos += invalid_prefix_length(bytes, pos);
        continue;
    }
    return out;
}

std::string_view utf16_prefix(std::string_view text, std::size_t units) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded d = decode_at(text, pos);
        // An invalid byte decodes to code point 0, so it counts one unit, as in utf16_length. With
        // one unit left, a character past U+FFFF stops the prefix before it.
        const std::size_t width = d.code_point > 0xFFFF ? 2 : 1;
        if (width > units) break;
        units -= width;
        pos += d.length == 0 ? 1 : d.length;
    }
    return text.substr(0, pos);
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_at(text, pos);
        // Uses the same widths as utf16_prefix, so a prefix of utf16_length(text) units is the
        // whole text.
        units += d.code_point > 0xFFFF ? 2 : 1;
        pos += d.length == 0 ? 1 : d.length;
    }
    return units;
}

std::string concat(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    // Summing first lets a single reserve cover the whole result.
    for (std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

}  // namespace velorin
