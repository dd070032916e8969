#pragma once

#include "ui/layout.hpp"
#include "ui/node.hpp"

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velorin::ui::qt {

[[nodiscard]] QColor to_qcolor(Color c);
// The font a text is drawn in: pixel size clamped to the drawn range.
[[nodiscard]] QFont make_font(Font font, float size);
[[nodiscard]] QString to_qstring(const std::string& utf8);

// Lays text out in lines of line_height(size), the way TextView draws it.
// Returns the width of the widest line, whole pixels up.
struct TextLines {
    float width = 0;
    int lines = 0;
};
TextLines lay_out_lines(QTextLayout& layout, std::optional<float> max_width, Wrapping wrapping);

// QFontMetrics-based measuring, cached: a view rebuilt after a keystroke asks
// again for the same texts.
class QtTextMeasurer final : public TextMeasurer {
public:
    Size measure(std::string_view text, Font font, float size, std::optional<float> max_width,
                 Wrapping wrapping) const override;

private:
    template <class S>
    struct BasicKey {
        S text;
        Font font;
        float size;
        float max_width;  // negative: none
        Wrapping wrapping;
    };
    using Key = BasicKey<std::string>;
    using KeyView = BasicKey<std::string_view>;
    // Looks up by view, so a hit copies no text.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const Key& k) const noexcept { return hash(k.text, k.font, k.size, k.max_width, k.wrapping); }
        std::size_t operator()(const KeyView& k) const noexcept {
            return hash(k.text, k.font, k.size, k.max_width, k.wrapping);
        }
        static std::size_t hash(std::string_view text, Font font, float size, float max_width, Wrapping wrapping) noexcept;
    };
    struct KeyEqual {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const noexcept {
            return std::string_view(a.text) == std::string_view(b.text) && a.font == b.font && a.size == b.size &&
                   a.max_width == b.max_width && a.wrapping == b.wrapping;
        }
    };
    mutable std::unordered_map<Key, Size, KeyHash, KeyEqual> cache_;
};

// Widgets that give the texts inside them a colour (buttons, styled
// containers, the window).
class TextColorSource {
public:
    virtual ~TextColorSource() = default;
    [[nodiscard]] virtual std::optional<QColor> text_color() const = 0;
};

// Plain text only: the content is never read as markup.
class TextView final : public QWidget {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent);
    void set_props(const TextProps& props);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] const QFont& drawn_font() const { return font_; }
    // The colour it is drawn in now: its own or the one it inherits.
    [[nodiscard]] QColor drawn_color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString text_;
    QFont font_;
    float size_ = 16;
    Wrapping wrapping_ = Wrapping::Word;
    std::optional<QColor> color_;
    QTextLayout layout_;
    bool dirty_ = true;
};

}  // namespace velorin::ui::qt
