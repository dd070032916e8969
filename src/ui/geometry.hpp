#pragma once

#include <cstdint>
#include <type_traits>

namespace velorin::ui {

// Logical pixels throughout.
struct Size {
    float width = 0;
    float height = 0;

    bool operator==(const Size&) const = default;
};

struct Point {
    float x = 0;
    float y = 0;

    bool operator==(const Point&) const = default;
};

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    [[nodiscard]] float right() const { return x + width; }
    [[nodiscard]] float bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// How much of an axis a widget asks for.
struct Length {
    enum class Kind : std::uint8_t { Shrink, Fill, FillPortion, Fixed };

    Kind kind = Kind::Shrink;
    // The weight of FillPortion (Fill weighs 1) or the pixels of Fixed.
    float value = 0;

    constexpr Length() = default;
    constexpr Length(Kind kind, float value) : kind(kind), value(value) {}
    // A bare number is a fixed size: `.width(160)`.
    template <class T>
        requires std::is_arithmetic_v<T>
    constexpr Length(T pixels) : kind(Kind::Fixed), value(static_cast<float>(pixels)) {}  // NOLINT

    [[nodiscard]] constexpr bool is_fill() const { return kind == Kind::Fill || kind == Kind::FillPortion; }
    // The share of leftover space this length takes; 0 for Shrink and Fixed.
    [[nodiscard]] constexpr float fill_weight() const {
        return kind == Kind::Fill ? 1.0f : kind == Kind::FillPortion ? value : 0.0f;
    }
    bool operator==(const Length&) const = default;
};

inline constexpr Length Shrink{Length::Kind::Shrink, 0};
inline constexpr Length Fill{Length::Kind::Fill, 1};
constexpr Length FillPortion(std::uint16_t weight) { return {Length::Kind::FillPortion, static_cast<float>(weight)}; }
constexpr Length Fixed(float pixels) { return {Length::Kind::Fixed, pixels}; }

// Space inside a widget, per side.
struct Padding {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    constexpr Padding() = default;
    template <class T>
        requires std::is_arithmetic_v<T>
    constexpr Padding(T all)  // NOLINT
        : top(static_cast<float>(all)), right(top), bottom(top), left(top) {}
    // Top and bottom, then left and right.
    constexpr Padding(float vertical, float horizontal)
        : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
    constexpr Padding(float top, float right, float bottom, float left)
        : top(top), right(right), bottom(bottom), left(left) {}

    [[nodiscard]] constexpr float horizontal() const { return left + right; }
    [[nodiscard]] constexpr float vertical() const { return top + bottom; }
    bool operator==(const Padding&) const = default;
};

// Placement on one axis: left/top, centre, right/bottom.
enum class Alignment : std::uint8_t { Start, Center, End };

// RGBA with float components from 0 to 1.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1.0f) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a};
    }
    // 0xrrggbb.
    static constexpr Color hex(std::uint32_t rgb, float a = 1.0f) {
        return rgb8(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                    static_cast<std::uint8_t>(rgb), a);
    }
    [[nodiscard]] constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    bool operator==(const Color&) const = default;
};

inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kWhite{1, 1, 1, 1};

}  // namespace velorin::ui
