/*
 * Draws the window icon in code. sample gives the colour of any point in a 256-unit square:
 * transparent outside a rounded tile, white inside a speech bubble made of a rounded body and a
 * triangular tail, and a vertical violet gradient elsewhere, including three round dots cut out of
 * the bubble. window_icon maps each pixel to that square, averages sixteen samples per pixel with
 * alpha weighting, and writes the result as RGBA bytes.
 */
#include "bin/gui/icon.hpp"

#include "bin/gui/views/theme.hpp"

#include <algorithm>
#include <cmath>

namespace velorin::gui {
namespace {

struct RoundRect {
    float left, top, right, bottom, radius;

    // Outside the box the point is out. Otherwise dx and dy measure how far it lies into a
    // corner's square, and the point must fall within the corner circle. The tile's corner (8,8)
    // gives dx = dy = 56, and 56²+56² > 56², so the corner is cut.
    [[nodiscard]] bool contains(float x, float y) const {
        if (x < left || x > right || y < top || y > bottom) return false;
        const float dx = std::max({left + radius - x, 0.0f, x - (right - radius)});
        const float dy = std::max({top + radius - y, 0.0f, y - (bottom - radius)});
        return dx * dx + dy * dy <= radius * radius;
    }
};

struct Point {
    float x, y;
};

// The point is inside, or on an edge, when the three edge cross products never disagree in sign,
// so either winding order of a, b and c works.
bool in_triangle(Point p, Point a, Point b, Point c) {
    auto side = [](Point p, Point q, Point r) { return (p.x - r.x) * (q.y - r.y) - (q.x - r.x) * (p.y - r.y); };
    const float d1 = side(p, a, b);
    const float d2 = side(p, b, c);
    const float d3 = side(p, c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

bool in_circle(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// The colour of one point of the mark, in a 256-unit square.
Rgba sample(float x, float y) {
    constexpr RoundRect tile{8, 8, 248, 248, 56};
    constexpr RoundRect bubble{50, 62, 206, 170, 38};
    // A default Rgba has zero alpha, so points outside the tile add nothing.
    if (!tile.contains(x, y)) return {};
    const bool in_bubble = bubble.contains(x, y) || in_triangle({x, y}, {82, 150}, {130, 150}, {70, 206});
    const bool in_dot = in_circle(x, y, 92, 116, 12) || in_circle(x, y, 128, 116, 12) || in_circle(x, y, 164, 116, 12);
    // The dots are holes in the white bubble, so they show the tile's gradient.
    if (in_bubble && !in_dot) return {1, 1, 1, 1};
    // The tile fades from the hover violet at the top to the deeper one at the bottom.
    const ui::Color top = DARK_COLORS.primary_hover;
    const ui::Color bottom = LIGHT_COLORS.primary;
    // t runs from 0 at the tile's top (y 8) to 1 at its bottom (y 248); y 128 gives 0.5, halfway
    // between the two colours.
    const float t = (y - tile.top) / (tile.bottom - tile.top);
    return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
}

// Clamps to [0,1] and rounds, so 0.5 becomes 128.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

ui::Icon window_icon() {
    // Four by four samples a pixel smooth the edges.
    constexpr int grid = 4;
    ui::Icon icon{icon_side, icon_side, std::vector<std::uint8_t>(std::size_t{icon_side} * icon_side * 4)};
    // With icon_side 256 the scale is 1, and the sample offsets within each pixel are 0.125,
    // 0.375, 0.625 and 0.875.
    const float scale = 256.0f / static_cast<float>(icon_side);
    for (std::uint32_t py = 0; py < icon_side; ++py) {
        for (std::uint32_t px = 0; px < icon_side; ++px) {
            Rgba sum;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / grid) * scale;
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / grid) * scale;
                    const Rgba s = sample(x, y);
                    // Premultiplied, so transparent samples add no colour.
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            }
            std::uint8_t* out = &icon.rgba[(std::size_t{py} * icon_side + px) * 4];
            // A pixel with no covered sample keeps the zero colour bytes the vector started with.
            if (sum.a > 0) {
                out[0] = to_byte(sum.r / sum.a);
                out[1] = to_byte(sum.g / sum.a);
                out[2] = to_byte(sum.b / sum.a);
            }
            // Alpha is the share of samples covered: 8 of 16 gives 0.5, written as 128.
            out[3] = to_byte(sum.a / (grid * grid));
        }
    }
    return icon;
}

}  // namespace velorin::gui
