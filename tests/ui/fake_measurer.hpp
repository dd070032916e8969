/*
 * Measures text for the layout tests without a font: each character is half the size wide, and
 * each line is size times kLineHeightFactor high. measure splits the text at newlines and wraps
 * each paragraph greedily at spaces into line widths. It then returns the widest line and the
 * summed line heights; in FirstLine mode it instead returns the whole words of the first line that
 * fit. calls counts measurements, so tests can see which subtrees were measured again.
 */
#pragma once

#include "ui/defaults.hpp"
#include "ui/layout.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::ui::testing {

// Every character is half its size wide; words wrap greedily at spaces.
class FakeMeasurer final : public TextMeasurer {
public:
    // At size 16 a character is 8 px, the width the layout tests compute with.
    static float advance(float size) { return size / 2; }

    Size measure(std::string_view text, Font, float size, std::optional<float> max_width,
                 Wrapping wrapping) const override {
        // A mutable counter, so that the const measure can still count its calls.
        ++calls;
        const float adv = advance(size);
        std::vector<float> lines;
        if (wrapping == Wrapping::FirstLine) return {first_line(text, adv, max_width), size * kLineHeightFactor};
        std::size_t start = 0;
        while (true) {
            std::size_t end = text.find('\n', start);
            // A trailing newline leaves an empty last paragraph, which still adds one line of
            // width 0.
            std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            wrap(para, adv, max_width, wrapping, lines);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        float w = 0;
        for (float l : lines) w = std::max(w, l);
        return {w, static_cast<float>(lines.size()) * size * kLineHeightFactor};
    }

    mutable int calls = 0;

private:
    // The words that fit whole on one line; 0 when the first does not.
    static float first_line(std::string_view text, float adv, std::optional<float> max) {
        text = text.substr(0, text.find('\n'));
        const float all = static_cast<float>(chars(text)) * adv;
        // Example: "aaaa bbbb cccc" at size 16 is 112 px. With 100 px the prefixes ending before a
        // space are 32 and 72, so 72 is returned; with 30 px none fits and 0 is returned.
        if (!max || all <= *max) return all;
        float fitted = 0;
        for (std::size_t sp = text.find(' '); sp != std::string_view::npos; sp = text.find(' ', sp + 1)) {
            const float w = static_cast<float>(chars(text.substr(0, sp))) * adv;
            if (w > *max) break;
            fitted = w;
        }
        return fitted;
    }

    static std::size_t chars(std::string_view s) {
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each code point
        // counts once: "héllo" counts 5.
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }

    static void wrap(std::string_view para, float adv, std::optional<float> max, Wrapping wrapping,
                     std::vector<float>& lines) {
        if (!max) {
            lines.push_back(static_cast<float>(chars(para)) * adv);
            return;
        }
        // Whole characters per line, at least one, so a width below one character still makes
        // progress.
        const auto per_line = static_cast<std::size_t>(std::max(1.0f, *max / adv));
        std::size_t current = 0;  // characters on the current line
        bool any = false;
        std::size_t i = 0;
        while (i <= para.size()) {
            std::size_t sp = para.find(' ', i);
            std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
            std::size_t n = chars(word);
            // A space counts as one character between words on the same line.
            std::size_t needed = current == 0 ? n : current + 1 + n;
            // A word always goes onto an empty line, even when it is longer than per_line, and
            // only WordOrGlyph cuts it below. Example: "abcdefghijkl" at 40 px (5 a line) gives
            // lines of 5, 5 and 2.
            if (needed <= per_line || current == 0) {
                current = needed;
            } else {
                lines.push_back(static_cast<float>(current) * adv);
                current = n;
            }
            // WordOrGlyph emits full lines of per_line characters and keeps the remainder as the
            // current line.
            while (wrapping == Wrapping::WordOrGlyph && current > per_line) {
                lines.push_back(static_cast<float>(per_line) * adv);
                current -= per_line;
            }
            any = true;
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        if (any) lines.push_back(static_cast<float>(current) * adv);
    }
};

}  // namespace velorin::ui::testing
