/*
 * Wraps text from outside in a first-strong isolate and a closing pop-isolate, so its direction
 * controls cannot reach the text around it. The bytes are scanned for the controls and separators
 * that `control_at` recognises. `OpenControls` keeps a stack of the embeddings and isolates the
 * text opened, and they are closed at each paragraph end and at the end. A pop-isolate that would
 * end the wrapper is dropped. `isolate_bidi`, `concat_isolating` and `fill_slots` all go through
 * `append_isolated`.
 */
#include "util/bidi.hpp"

#include <vector>

namespace velorin {
namespace {

constexpr std::string_view first_strong_isolate = "\u2068";
constexpr std::string_view pop_directional_isolate = "\u2069";
constexpr std::string_view pop_directional_formatting = "\u202C";

enum class Control { None, OpensEmbedding, ClosesEmbedding, OpensIsolate, ClosesIsolate, EndsParagraph };

struct Found {
    Control control;
    std::size_t length;
};

// The explicit direction controls and paragraph separators are fixed byte
// sequences that begin with a lead byte, so matching bytes finds exactly what
// a decoder finds, however broken the text around them is.
Found control_at(std::string_view text, std::size_t i) {
    // Past the end this reads 0, which no sequence expects, so a sequence cut short at the end
    // matches nothing.
    const auto byte = [&](std::size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0; };
    switch (byte(i)) {
        case 0x0A:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E: return {Control::EndsParagraph, 1};
        // Any other second byte gives length 1, so that byte is still examined on its own.
        case 0xC2: return byte(i + 1) == 0x85 ? Found{Control::EndsParagraph, 2} : Found{Control::None, 1};
        case 0xE2: break;
        default: return {Control::None, 1};
    }
    const unsigned char second = byte(i + 1);
    const unsigned char third = byte(i + 2);
    if (second == 0x80) {
        if (third == 0xA9) return {Control::EndsParagraph, 3};                        // U+2029
        if (third >= 0xAA && third <= 0xAE) {                                          // U+202A..U+202E
            // This closer is the same code point as `pop_directional_formatting`.
            return {third == 0xAC ? Control::ClosesEmbedding : Control::OpensEmbedding, 3};
        }
    } else if (second == 0x81 && third >= 0xA6 && third <= 0xA9) {                     // U+2066..U+2069
        // This closer is the same code point as `pop_directional_isolate`.
        return {third == 0xA9 ? Control::ClosesIsolate : Control::OpensIsolate, 3};
    }
    // Length 1 keeps an unmatched lead byte from swallowing the bytes after it.
    return {Control::None, 1};
}

// Only bytes below 0x20 and the two lead bytes `control_at` switches on can start anything it
// recognises. All other bytes are skipped here and copied later in one run.
bool can_matter(unsigned char byte) { return byte < 0x20 || byte == 0xC2 || byte == 0xE2; }

// Open embeddings and isolates, innermost last, with how many are isolates.
class OpenControls {
public:
    void open(Control control) {
        stack_.push_back(control);
        if (control == Control::OpensIsolate) ++isolates_;
    }
    // A closer of an embedding inside the innermost isolate; elsewhere the
    // algorithm ignores it, and so can we.
    void close_embedding() {
        if (!stack_.empty() && stack_.back() == Control::OpensEmbedding) stack_.pop_back();
    }
    // False when the text has no isolate of its own open: the closer would end ours.
    bool close_isolate() {
        // A positive count guarantees an isolate opener on the stack, so the loop below stops.
        // Embeddings opened inside that isolate are popped with it.
        if (isolates_ == 0) return false;
        while (stack_.back() != Control::OpensIsolate) stack_.pop_back();
        stack_.pop_back();
        --isolates_;
        return true;
    }
    void close_all(std::string& out) {
        // Closers go innermost first: a pop-isolate for each isolate, a pop-formatting for each
        // embedding.
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
            out.append(*it == Control::OpensIsolate ? pop_directional_isolate : pop_directional_formatting);
        }
        stack_.clear();
        isolates_ = 0;
    }

private:
    std::vector<Control> stack_;
    std::size_t isolates_ = 0;
};

}  // namespace

void append_isolated(std::string& out, std::string_view text) {
    out.append(first_strong_isolate);
    OpenControls open;
    // Marks the end of the input already appended. Text is copied in runs, which only a dropped
    // closer or a paragraph end interrupts.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!can_matter(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const Found found = control_at(text, i);
        switch (found.control) {
            case Control::None: break;
            case Control::OpensEmbedding:
            case Control::OpensIsolate: open.open(found.control); break;
            case Control::ClosesEmbedding: open.close_embedding(); break;
            case Control::ClosesIsolate:
                if (!open.close_isolate()) {
                    out.append(text.substr(copied, i - copied));
                    // The stray closer is skipped by moving past it. Example: "a", a lone closer,
                    // then "b" with nothing open yields isolate, "a", "b", pop-isolate.
                    copied = i + found.length;
                }
                break;
            case Control::EndsParagraph:
                // A new paragraph starts with nothing open: ours is closed before
                // the separator and opened again after it.
                out.append(text.substr(copied, i - copied));
                open.close_all(out);
                // The separator itself sits between our closer and a fresh opener.
                out.append(pop_directional_isolate).append(text.substr(i, found.length)).append(first_strong_isolate);
                copied = i + found.length;
                break;
        }
        i += found.length;
    }
    out.append(text.substr(copied));
    // Anything the text left open is closed before our own pop-isolate.
    open.close_all(out);
    out.append(pop_directional_isolate);
}

std::string isolate_bidi(std::string_view text) {
    std::string out;
    // This size is exact only when nothing has to be closed or reopened. Otherwise the string
    // grows.
    out.reserve(text.size() + first_strong_isolate.size() + pop_directional_isolate.size());
    append_isolated(out, text);
    return out;
}

std::string concat_isolating(std::initializer_list<SentencePiece> pieces) {
    std::size_t size = 0;
    for (const SentencePiece& piece : pieces) {
        // Counts only the wrapper pair of each outside piece. Closers added inside still grow the
        // string.
        size += piece.text.size() + (piece.outside ? first_strong_isolate.size() + pop_directional_isolate.size() : 0);
    }
    std::string out;
    out.reserve(size);
    for (const SentencePiece& piece : pieces) {
        if (piece.outside) {
            append_isolated(out, piece.text);
        } else {
            out.append(piece.text);
        }
    }
    return out;
}

// Replaces each "{name}" with its value, isolated. The first matching slot in the list wins.
// Example: "Hi {n}!" with n = "x" gives "Hi ", the isolated "x", then "!".
std::string fill_slots(std::string_view text,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> slots) {
    std::string out;
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        out.append(text.substr(0, open));
        if (open == std::string_view::npos) break;
        text.remove_prefix(open);
        bool filled = false;
        for (const auto& [name, value] : slots) {
            // The size test keeps the index of the closing brace in range. An empty name matches
            // "{}".
            if (text.size() > name.size() + 1 && text.substr(1, name.size()) == name && text[name.size() + 1] == '}') {
                append_isolated(out, value);
                text.remove_prefix(name.size() + 2);
                filled = true;
                break;
            }
        }
        if (!filled) {
            // An unmatched brace is copied alone and the scan resumes after it, so "{{n}" gives
            // "{" and then the filled slot.
            out.push_back('{');
            text.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace velorin
