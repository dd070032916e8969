/*
 * Converts the UI's colours, fonts and strings into Qt's and lays text out in lines with
 * QTextLayout. QtTextMeasurer uses lay_out_lines to measure text for layout and caches the
 * results. TextView uses the same function to draw, so measured and drawn sizes agree. TextView
 * lays its text out lazily: changes to text, font or size, and resizes, mark it dirty, and the
 * next paint or query lays it out again.
 */
#include "ui/qt/text.hpp"

#include "ui/defaults.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

#include <cmath>
#include <functional>
#include <vector>

namespace velorin::ui::qt {

// Each component is clamped to 0..1 before it is handed to setRgbF.
QColor to_qcolor(Color c) {
    QColor q;
    q.setRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
              std::clamp(c.a, 0.0f, 1.0f));
    return q;
}

QString to_qstring(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont make_font(Font font, float size) {
    QFont f = font == Font::Monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    if (font == Font::Monospace) f.setStyleHint(QFont::Monospace);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    // The pixel size is rounded and never falls below 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(drawn_text_size(size)))));
    return f;
}

QString shown_text(std::string_view utf8) {
    // No character takes more than four bytes: the rest is never shown.
    const std::size_t bytes = std::min(utf8.size(), kMaxShownTextLength * 4 + 4);
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(bytes));
    if (static_cast<std::size_t>(text.size()) > kMaxShownTextLength) {
        auto cut = static_cast<qsizetype>(kMaxShownTextLength);
        // A high surrogate as the last kept unit would lose its pair, so the cut moves one unit
        // earlier.
        if (text[cut - 1].isHighSurrogate()) --cut;
        text.truncate(cut);
        text.append(QChar(0x2026));
    }
    // QTextLayout breaks lines only at the Unicode line separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // A CR LF pair becomes a single line break.
    text.remove(QLatin1Char('\r'));
    return text;
}

namespace {

float one_line_width(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    return lay_out_lines(layout, std::nullopt, Wrapping::None).width;
}

// The longest start of the text that ends before a space (or is all of it)
// and fits on one line; empty when not even the first word does. Only spaces
// count, not every break Qt would take ("irc.example.net:" is no word).
QString fitting_words(const QString& text, const QFont& font, float max_width) {
    if (one_line_width(text, font) <= max_width) return text;
    std::vector<qsizetype> spaces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ')) spaces.push_back(i);
    }
    // The widths of the starts grow with their length: the last that fits is found by halving.
    std::size_t fitting = 0;
    std::size_t above = spaces.size() + 1;
    while (above - fitting > 1) {
        const std::size_t mid = (fitting + above) / 2;
        if (one_line_width(text.left(spaces[mid - 1]), font) <= max_width) {
            fitting = mid;
        } else {
            above = mid;
        }
    }
    return fitting == 0 ? QString() : text.left(spaces[fitting - 1]);
}

}  // namespace

TextLines lay_out_lines(QTextLayout& layout, std::optional<float> max_width, Wrapping wrapping) {
    bool fits = true;
    // The text is cut to its fitting words and laid out as a single unwrapped line. fits turns
    // false when a non-empty text keeps nothing.
    if (wrapping == Wrapping::FirstLine) {
        if (max_width) {
            const QString all = layout.text();
            layout.setText(fitting_words(all, layout.font(), *max_width));
            fits = all.isEmpty() || !layout.text().isEmpty();
        }
        wrapping = Wrapping::None;
    }
    QTextOption option;
    // Without a width, or with no wrapping, only line separators break lines. Word breaks only
    // between words, and the remaining mode may also break inside a word.
    option.setWrapMode(!max_width || wrapping == Wrapping::None ? QTextOption::ManualWrap
                       : wrapping == Wrapping::Word         ? QTextOption::WordWrap
                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const float size = static_cast<float>(layout.font().pixelSize());
    // Each line takes a step of the pixel size times kLineHeightFactor and is centred in it. With
    // a step of 18 and ascent plus descent of 14, a line sits 2 below its step's top.
    const qreal step = size * kLineHeightFactor;
    layout.beginLayout();
    TextLines out;
    out.fits = fits;
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        if (max_width && wrapping != Wrapping::None) line.setLineWidth(std::max<qreal>(*max_width, 0));
        else line.setLineWidth(1e7);
        const qreal natural = line.ascent() + line.descent();
        line.setPosition(QPointF(0, y + (step - natural) / 2));
        out.width = std::max(out.width, static_cast<float>(std::ceil(line.naturalTextWidth())));
        y += step;
        ++out.lines;
    }
    layout.endLayout();
    // Empty text still counts as one line, so its measured height is one line's.
    if (out.lines == 0) out.lines = 1;
    return out;
}

std::size_t QtTextMeasurer::KeyHash::hash(std::string_view text, Font font, float size, float max_width,
                                          Wrapping wrapping) noexcept {
    std::size_t h = std::hash<std::string_view>{}(text);
    // Size and width are mixed in with the usual golden-ratio combine, and font and wrapping are
    // added last.
    h ^= std::hash<float>{}(size) + 0x9e3779b9 + (h << 6) + (h >> 2);
    h ^= std::hash<float>{}(max_width) + 0x9e3779b9 + (h << 6) + (h >> 2);
    h ^= static_cast<std::size_t>(font) * 31 + static_cast<std::size_t>(wrapping);
    return h;
}

Size QtTextMeasurer::measure(std::string_view text, Font font, float size, std::optional<float> max_width,
                             Wrapping wrapping) const {
    // Without wrapping the width has no effect, so every width shares one cache entry, with -1
    // marking no width.
    if (wrapping == Wrapping::None) max_width.reset();
    const KeyView view{text, font, size, max_width.value_or(-1), wrapping};
    // Lookup uses a view of the text, and a std::string copy is made only on a miss.
    if (auto it = cache_.find(view); it != cache_.end()) return it->second;
    Key key{std::string(text), font, size, view.max_width, wrapping};
    // Texts of old frames are dropped wholesale once the cache grows large.
    if (cache_.size() > 50000) cache_.clear();
    QTextLayout layout(shown_text(key.text), make_font(font, size));
    TextLines lines = lay_out_lines(layout, max_width, wrapping);
    Size out{lines.width, static_cast<float>(lines.lines) * line_height(size)};
    cache_.emplace(std::move(key), out);
    return out;
}

TextView::TextView(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TextView::set_props(const TextProps& props) {
    QString text = shown_text(props.content);
    std::optional<QColor> color;
    if (props.color) color = to_qcolor(*props.color);
    // Only changes that move the layout mark it dirty. A change of colour alone just repaints.
    if (text != text_ || props.font != family_ || props.size != size_ || props.min_size != min_size_ ||
        props.wrapping != wrapping_) {
        text_ = std::move(text);
        family_ = props.font;
        size_ = props.size;
        min_size_ = props.min_size;
        wrapping_ = props.wrapping;
        dirty_ = true;
    }
    color_ = color;
    update();
}

QColor TextView::drawn_color() const {
    if (color_) return *color_;
    // Without its own colour, the text takes the nearest ancestor's that is a TextColorSource and
    // has a colour set, and otherwise black.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* source = dynamic_cast<const TextColorSource*>(w)) {
            if (auto c = source->text_color()) return *c;
        }
    }
    return Qt::black;
}

const QFont& TextView::drawn_font() {
    if (dirty_) relayout();
    return drawn_font_;
}

int TextView::drawn_lines() {
    if (dirty_) relayout();
    // A first-line text whose first word does not fit reports no lines.
    return lines_.fits ? lines_.lines : 0;
}

float TextView::widest_line() {
    if (dirty_) relayout();
    return lines_.width;
}

QString TextView::drawn_text() {
    if (dirty_) relayout();
    return lines_.fits ? layout_.text() : QString();
}

// The layout waits for the next paint or query.
void TextView::resizeEvent(QResizeEvent*) { dirty_ = true; }

// Wraps at the width of the widget, which layout made whole pixels and
// measured the text at; a text with a least size takes the first size, a
// pixel smaller at a time, that fits, as layout did.
void TextView::relayout() {
    // An example: size 14 with a least size of 10 tries 14, 13, 12, 11 and then 10, and keeps 10
    // even if the text still does not fit, because 9 is below the least size.
    const auto room = static_cast<float>(width());
    float size = drawn_text_size(size_);
    const float least = min_size_ > 0 ? std::min(drawn_text_size(min_size_), size) : size;
    while (true) {
        layout_.clearLayout();
        layout_.setText(text_);
        drawn_font_ = make_font(family_, size);
        layout_.setFont(drawn_font_);
        lines_ = lay_out_lines(layout_, room, wrapping_);
        if (lines_.width <= room || size - 1 < least) break;
        size -= 1;
    }
    dirty_ = false;
}

void TextView::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    if (dirty_) relayout();
    // A first-line text with no fitting word draws nothing.
    if (!lines_.fits) return;
    QPainter painter(this);
    painter.setPen(drawn_color());
    layout_.draw(&painter, QPointF(0, 0));
}

}  // namespace velorin::ui::qt
