/*
 * Makes for each node a digest of the fields layout reads, so layout can take a subtree whose
 * digest equals last frame's as unchanged. seal() mixes the props' variant index and child count,
 * then the props of that kind through add_props, then each child's digest in order; children must
 * be sealed first. Digest folds 64-bit words with a multiply-and-rotate round, so order counts,
 * and its final mix never gives 0, which stays the mark of a digest not made.
 */
#include "ui/node.hpp"

#include <bit>
#include <cstring>
#include <string_view>

namespace velorin::ui {

namespace {

// Few mixing rounds per node: sealing runs for every node of every frame.
class Digest {
public:
    // Xor, multiply by an odd constant, rotate by 29: a word's effect depends on every word before
    // it.
    void add(std::uint64_t v) { h_ = std::rotl((h_ ^ v) * 0x9E3779B97F4A7C15ULL, 29); }
    // Eight bytes a round, inline: most nodes are texts of a few dozen bytes.
    void add(std::string_view text) {
        const char* p = text.data();
        std::size_t n = text.size();
        // The length goes in first because short tails are padded with zero bytes: "ab" and "ab\0"
        // fill the same tail word and differ only here.
        add(static_cast<std::uint64_t>(n));
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            add(w);
        }
        // For 11 bytes the loop takes bytes 0–7 and leaves n = 3; the tail then reads bytes 3–10
        // in one copy, taking 3–7 again, instead of going byte by byte.
        if (n > 0 && text.size() >= 8) {
            // The last eight bytes, overlapping the words already taken.
            std::uint64_t w = 0;
            std::memcpy(&w, text.data() + text.size() - 8, 8);
            add(w);
        } else if (n > 0) {
            // Under eight bytes in all: byte i goes to bits 8i upward of one word; empty text adds
            // only its length.
            std::uint64_t w = 0;
            for (std::size_t i = 0; i < n; ++i) w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
            add(w);
        }
    }
    void add(Length a, Length b) {
        add(word(a));
        add(word(b));
    }
    void add(const Padding& p) {
        // Two floats' bit patterns per round, so a padding costs two rounds.
        add(bits(p.top) | static_cast<std::uint64_t>(bits(p.right)) << 32);
        add(bits(p.bottom) | static_cast<std::uint64_t>(bits(p.left)) << 32);
    }

    [[nodiscard]] std::uint64_t value() const {
        std::uint64_t h = (h_ ^ (h_ >> 32)) * 0xD6E8FEB86659FD93ULL;
        h ^= h >> 32;
        // 0 is kept for "not made", so a final value of 0 becomes 1.
        return h == 0 ? 1 : h;
    }

    static std::uint64_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
    // The kind sits above the value's bits, so equal values of different kinds give different
    // words.
    static std::uint64_t word(Length l) { return bits(l.value) | static_cast<std::uint64_t>(l.kind) << 32; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ULL;
};

// What layout reads of each kind of props; colours and styles are left out.
void add_props(Digest& d, const Node& node) {
    const NodeProps& props = node.props;
    // One word for a float and two small values at bits 32 and 40, eight bits each.
    auto small = [](float size, auto a, auto b) {
        return Digest::bits(size) | static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint64_t>(b) << 40;
    };
    switch (node.kind()) {
        case NodeKind::Text: {
            const auto& p = *props_if<TextProps>(props);
            d.add(std::string_view(p.content));
            d.add(small(p.size, p.font, p.wrapping));
            d.add(Digest::word(p.width));
            // Only when set: the default adds no round.
            if (p.min_size != 0) d.add(Digest::bits(p.min_size));
            return;
        }
        case NodeKind::Button: {
            const auto& p = *props_if<ButtonProps>(props);
            d.add(p.padding);
            d.add(p.width, p.height);
            return;
        }
        case NodeKind::TextInput: {
            const auto& p = *props_if<TextInputProps>(props);
            d.add(std::string_view(p.placeholder));
            d.add(std::string_view(p.value));
            d.add(small(p.size, p.font, 0));
            d.add(Digest::word(p.width));
            d.add(p.padding);
            return;
        }
        case NodeKind::PickList: {
            const auto& p = *props_if<PickListProps>(props);
            d.add(static_cast<std::uint64_t>(p.labels.size()));
            for (const std::string& label : p.labels) d.add(std::string_view(label));
            d.add(std::string_view(p.placeholder));
            d.add(small(p.size, p.font, 0));
            d.add(Digest::word(p.width));
            d.add(p.padding);
            return;
        }
        case NodeKind::Scrollable: {
            const auto& p = *props_if<ScrollableProps>(props);
            d.add(p.width, p.height);
            return;
        }
        case NodeKind::Row: {
            const auto& p = *props_if<RowProps>(props);
            d.add(small(p.spacing, p.align_y, p.wraps));
            d.add(p.padding);
            d.add(p.width, p.height);
            return;
        }
        case NodeKind::Column: {
            const auto& p = *props_if<ColumnProps>(props);
            d.add(small(p.spacing, p.align_x, 0));
            d.add(p.padding);
            d.add(p.width, p.height);
            return;
        }
        case NodeKind::Container: {
            const auto& p = *props_if<ContainerProps>(props);
            // No float here; grows takes bit 48, above both alignments.
            d.add(small(0, p.align_x, p.align_y) | static_cast<std::uint64_t>(p.grows) << 48);
            d.add(p.padding);
            d.add(p.width, p.height);
            return;
        }
        case NodeKind::Space: {
            const auto& p = *props_if<SpaceProps>(props);
            d.add(p.width, p.height);
            return;
        }
        case NodeKind::Stack: {
            const auto& p = *props_if<StackProps>(props);
            d.add(p.width, p.height);
            return;
        }
    }
}

}  // namespace

void seal(Node& node) {
    Digest d;
    // Kind in the low eight bits, child count above it.
    d.add(static_cast<std::uint64_t>(node.props.index()) | static_cast<std::uint64_t>(node.children.size()) << 8);
    add_props(d, node);
    for (const Node& c : node.children) {
        // An unsealed child leaves this node, and so every ancestor, at 0: layout then walks them.
        if (c.digest == 0) {
            node.digest = 0;
            return;
        }
        d.add(c.digest);
    }
    node.digest = d.value();
}

}  // namespace velorin::ui
