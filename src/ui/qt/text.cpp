#include "ui/qt/text.hpp"

#include "ui/defaults.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

#include <cmath>
#include <functional>

namespace velorin::ui::qt {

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
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(drawn_text_size(size)))));
    return f;
}

namespace {

QString prepared(QString text) {
    // QTextLayout breaks lines only at the Unicode line separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.remove(QLatin1Char('\r'));
    return text;
}

}  // namespace

TextLines lay_out_lines(QTextLayout& layout, std::optional<float> max_width, Wrapping wrapping) {
    QTextOption option;
    option.setWrapMode(!max_width || wrapping == Wrapping::None ? QTextOption::ManualWrap
                       : wrapping == Wrapping::Word         ? QTextOption::WordWrap
                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const float size = static_cast<float>(layout.font().pixelSize());
    const qreal step = size * kLineHeightFactor;
    layout.beginLayout();
    TextLines out;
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
    if (out.lines == 0) out.lines = 1;
    return out;
}

std::size_t QtTextMeasurer::KeyHash::hash(std::string_view text, Font font, float size, float max_width,
                                          Wrapping wrapping) noexcept {
    std::size_t h = std::hash<std::string_view>{}(text);
    h ^= std::hash<float>{}(size) + 0x9e3779b9 + (h << 6) + (h >> 2);
    h ^= std::hash<float>{}(max_width) + 0x9e3779b9 + (h << 6) + (h >> 2);
    h ^= static_cast<std::size_t>(font) * 31 + static_cast<std::size_t>(wrapping);
    return h;
}

Size QtTextMeasurer::measure(std::string_view text, Font font, float size, std::optional<float> max_width,
                             Wrapping wrapping) const {
    if (wrapping == Wrapping::None) max_width.reset();
    const KeyView view{text, font, size, max_width.value_or(-1), wrapping};
    if (auto it = cache_.find(view); it != cache_.end()) return it->second;
    Key key{std::string(text), font, size, view.max_width, wrapping};
    // Texts of old frames are dropped wholesale once the cache grows large.
    if (cache_.size() > 50000) cache_.clear();
    QTextLayout layout(prepared(to_qstring(key.text)), make_font(font, size));
    TextLines lines = lay_out_lines(layout, max_width, wrapping);
    Size out{lines.width, static_cast<float>(lines.lines) * line_height(size)};
    cache_.emplace(std::move(key), out);
    return out;
}

TextView::TextView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TextView::set_props(const TextProps& props) {
    QString text = prepared(to_qstring(props.content));
    QFont font = make_font(props.font, props.size);
    std::optional<QColor> color;
    if (props.color) color = to_qcolor(*props.color);
    if (text != text_ || font != font_ || props.wrapping != wrapping_) {
        text_ = std::move(text);
        font_ = std::move(font);
        wrapping_ = props.wrapping;
        size_ = props.size;
        dirty_ = true;
    }
    color_ = color;
    update();
}

QColor TextView::drawn_color() const {
    if (color_) return *color_;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* source = dynamic_cast<const TextColorSource*>(w)) {
            if (auto c = source->text_color()) return *c;
        }
    }
    return Qt::black;
}

void TextView::resizeEvent(QResizeEvent*) { dirty_ = true; }

void TextView::relayout() {
    layout_.clearLayout();
    layout_.setText(text_);
    layout_.setFont(font_);
    // Half a pixel of slack: the width it was given came from measuring the same text.
    lay_out_lines(layout_, static_cast<float>(width()) + 0.5f, wrapping_);
    dirty_ = false;
}

void TextView::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    if (dirty_) relayout();
    QPainter painter(this);
    painter.setPen(drawn_color());
    layout_.draw(&painter, QPointF(0, 0));
}

}  // namespace velorin::ui::qt
