#pragma once

#include "ui/defaults.hpp"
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
// The text as TextView shows it and the measurer measures it: line breaks
// for QTextLayout, and cut with an ellipsis after kMaxShownTextLength.
[[nodiscard]] QString shown_text(std::string_view utf8);

// Lays text out in lines of line_height(size), the way TextView draws it.
// Returns the width of the widest line, whole pixels up. FirstLine keeps the
// words that fit (the layout's text becomes them); when not even the first
// word fits, `fits` is false and the width 0.
struct TextLines {
    float width = 0;
    int lines = 0;
    bool fits = true;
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
    // The font it is drawn in at its present width (a text with a least size
    // steps down as layout did).
    [[nodiscard]] const QFont& drawn_font();
    // The colour it is drawn in now: its own or the one it inherits.
    [[nodiscard]] QColor drawn_color() const;
    // The lines drawn at its present width, and the widest of them: what a
    // test compares with the box to see that nothing is cut.
    [[nodiscard]] int drawn_lines();
    [[nodiscard]] float widest_line();
    // What it draws of its text: all of it, or the words a FirstLine label keeps.
    [[nodiscard]] QString drawn_text();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString text_;
    Font family_ = Font::Default;
    float size_ = kDefaultTextSize;
    float min_size_ = 0;
    Wrapping wrapping_ = Wrapping::Word;
    std::optional<QColor> color_;
    QFont drawn_font_;
    QTextLayout layout_;
    TextLines lines_;
    bool dirty_ = true;
};

}  // namespace velorin::ui::qt
