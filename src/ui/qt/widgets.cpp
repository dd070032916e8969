/*
 * Implements the Qt widgets that stand for the UI tree's buttons, containers, text inputs, pick
 * lists and vertical scroll areas. Each view keeps the props it was last given and derives a
 * Status from its own state: enabled, pressed, hover, focus or an open menu. At paint time it asks
 * the props' style function, or the theme default, for an appearance. restyle applies the parts Qt
 * holds outside paintEvent (drop shadow, palette) and schedules a repaint. User actions leave
 * through the callbacks in Shared::events, tagged with the handler id given alongside the props.
 * ScrollView moves a content widget inside a viewport by the scrollbar value and reports its
 * position on a later event-loop turn.
 */
#include "ui/qt/widgets.hpp"

#include "ui/defaults.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velorin::ui::qt {

// A border counts only when it has both width and some alpha. Its width then insets the rect and
// limits the corner radius.
void paint_box(QPainter& painter, const QRectF& rect, std::optional<Color> background, const Border& border) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal bw = border.width > 0 && border.color.a > 0 ? border.width : 0;
    // The pen is centred on the path: inset by half the border so it stays inside.
    QRectF r = rect.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    // Example: a 40×20 rect with a 1px border insets to 39×19, so a radius of 12 is cut to 9.5 and
    // the corners never overlap.
    const qreal radius = std::min<qreal>(border.radius, std::min(r.width(), r.height()) / 2);
    painter.setPen(bw > 0 ? QPen(to_qcolor(border.color), bw) : QPen(Qt::NoPen));
    painter.setBrush(background && background->a > 0 ? QBrush(to_qcolor(*background)) : QBrush(Qt::NoBrush));
    // Neither a border nor a visible background means there is nothing to draw. The pen and brush
    // are still left set on the painter.
    if (bw == 0 && !(background && background->a > 0)) return;
    if (radius > 0) painter.drawRoundedRect(r, radius, radius);
    else painter.drawRect(r);
}

// Reuses the widget's drop-shadow effect when it has one, so repeated restyles only update colour,
// offset and blur. A fully transparent shadow colour removes the effect instead.
void apply_shadow(QWidget* widget, const Shadow& shadow) {
    const bool wanted = shadow.color.a > 0;
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    if (!wanted) {
        if (effect) widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setColor(to_qcolor(shadow.color));
    effect->setOffset(shadow.offset.x, shadow.offset.y);
    effect->setBlurRadius(shadow.blur_radius);
}

namespace {

// Qt style-sheet colour: integer channels 0 to 255, with alpha as a fraction from 0 to 1.
QString css(Color c) {
    QColor q = to_qcolor(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF());
}

}  // namespace

// ---- ButtonView ----

ButtonView::ButtonView(QWidget* parent, const Shared& shared) : QWidget(parent), shared_(shared) {
    // status() reads underMouse(); enter and leave events trigger restyle.
    setAttribute(Qt::WA_Hover);
}

void ButtonView::set_props(const ButtonProps& props, std::uint32_t handler) {
    // restyle reapplies the shadow and repaints. It runs only when the style function or the
    // enabled flag changed.
    const bool restyled = props.style != props_.style || props.enabled != props_.enabled;
    props_ = props;
    handler_ = handler;
    // Disabling in the middle of a press clears it, so the later release is ignored and no press
    // is reported.
    if (!props_.enabled) pressed_ = false;
    if (restyled) restyle();
}

// The order sets precedence: Disabled over Pressed over Hovered over Active.
Status ButtonView::status() const {
    if (!props_.enabled) return Status::Disabled;
    if (pressed_) return Status::Pressed;
    if (underMouse()) return Status::Hovered;
    return Status::Active;
}

ButtonAppearance ButtonView::appearance() const {
    // A style function in the props wins over the theme default; both get the same theme and
    // status.
    return props_.style ? (*props_.style)(shared_.theme, status()) : default_button_appearance(shared_.theme, status());
}

// A button always gives the texts inside it a colour, unlike a container.
std::optional<QColor> ButtonView::text_color() const { return to_qcolor(appearance().text_color); }

void ButtonView::restyle() {
    apply_shadow(this, appearance().shadow);
    update();
}

void ButtonView::paintEvent(QPaintEvent*) {
    ButtonAppearance a = appearance();
    QPainter painter(this);
    paint_box(painter, QRectF(rect()), a.background, a.border);
}

void ButtonView::enterEvent(QEnterEvent*) { restyle(); }
// Leaving drops a press, so a release after the pointer went out reports nothing.
void ButtonView::leaveEvent(QEvent*) {
    pressed_ = false;
    restyle();
}

void ButtonView::mousePressEvent(QMouseEvent* event) {
    // Ignored presses, from other buttons or while disabled, go on to the parent widget.
    if (event->button() != Qt::LeftButton || !props_.enabled) {
        event->ignore();
        return;
    }
    pressed_ = true;
    restyle();
}

void ButtonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    restyle();
    // A click counts only when the release lands inside the rect while still enabled, and only if
    // a pressed callback is set.
    if (props_.enabled && rect().contains(event->position().toPoint()) && shared_.events.pressed) {
        shared_.events.pressed(handler_);
    }
}

// ---- ContainerView ----

ContainerView::ContainerView(QWidget* parent, const Shared& shared) : QWidget(parent), shared_(shared) {}

void ContainerView::set_props(const ContainerProps& props) {
    // Only the style decides the shadow, so only a change of it restyles.
    const bool restyled = props.style != props_.style;
    props_ = props;
    if (restyled) restyle();
}

ContainerAppearance ContainerView::appearance() const {
    return props_.style ? (*props_.style)(shared_.theme) : default_container_appearance(shared_.theme);
}

std::optional<QColor> ContainerView::text_color() const {
    // Without a text colour in the appearance this returns none.
    if (auto c = appearance().text_color) return to_qcolor(*c);
    return std::nullopt;
}

void ContainerView::restyle() {
    apply_shadow(this, appearance().shadow);
    update();
}

void ContainerView::paintEvent(QPaintEvent*) {
    ContainerAppearance a = appearance();
    QPainter painter(this);
    paint_box(painter, QRectF(rect()), a.background, a.border);
}

// ---- InputView ----

namespace {

// Keys a focused input hands on to the application's bindings instead of
// using them: focus never moves by Tab, and Up/Down browse the history.
bool passes_on(const QKeyEvent& e) {
    // Each key returned true here is consumed by the event filter, so the line edit never acts on
    // it.
    switch (e.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return true;
        // The channel-list binding works while typing; deleting to the end of
        // the line is the only edit this shadows.
        case Qt::Key_K: return (e.modifiers() & Qt::ControlModifier) != 0;
        // Relies on Qt's F1 to F12 key codes being contiguous; F13 and beyond stay with the field.
        default: return e.key() >= Qt::Key_F1 && e.key() <= Qt::Key_F12;
    }
}

}  // namespace

// The line edit is a child placed in the padded interior. Its events go through eventFilter, and
// as focus proxy it takes the focus given to the view.
InputView::InputView(QWidget* parent, const Shared& shared)
    : QWidget(parent), shared_(shared), edit_(new QLineEdit(this)) {
    setAttribute(Qt::WA_Hover);
    edit_->setFrame(false);
    // No macOS focus ring: focus is shown through the appearance instead.
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Qt's default of 32767 characters is no bound of ours: without one the
    // field takes any length (a bound comes from the tree).
    edit_->setMaxLength(std::numeric_limits<int>::max());
    edit_->installEventFilter(this);
    // textEdited fires only for user edits, not setText, so writing a value back in set_props
    // reports nothing.
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& edited) {
        QString text = edited;
        // At its bound Qt cuts a paste even between the two halves of a character.
        const qsizetype cut = edit_->cursorPosition() - 1;
        if (text.size() == edit_->maxLength() && cut >= 0 && cut < text.size() && text[cut].isHighSurrogate() &&
            (cut + 1 == text.size() || !text[cut + 1].isLowSurrogate())) {
            text.remove(cut, 1);
            edit_->setText(text);
            edit_->setCursorPosition(static_cast<int>(cut));
        }
        // The reported text is the repaired one. A disabled input reports nothing.
        if (props_.enabled && shared_.events.edited) shared_.events.edited(handler_, text);
    });
    setFocusProxy(edit_);
}

void InputView::set_props(const TextInputProps& props, std::uint32_t handler) {
    handler_ = handler;
    // Before the value, so that the field never holds more than its bound.
    if (props.max_length != props_.max_length) {
        const auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
        edit_->setMaxLength(static_cast<int>(std::min(props.max_length.value_or(most), most)));
    }
    QString value = to_qstring(props.value);
    // Held as the field would hold it; over the bound it would be written
    // again, cursor and all, whenever the input changes.
    if (value.size() > edit_->maxLength()) {
        // Dropping a trailing high surrogate keeps the value free of half characters. Example:
        // bound 3 and "ab" plus an emoji (4 units) becomes "ab", so the comparison below stays
        // stable.
        value.truncate(edit_->maxLength());
        if (!value.isEmpty() && value.back().isHighSurrogate()) value.chop(1);
    }
    // Only a value the application changed is written back, so typing keeps
    // its cursor and selection.
    if (edit_->text() != value) edit_->setText(value);
    // The emptiness check also covers the first call, where the new props may equal the
    // default-constructed props_.
    if (props.placeholder != props_.placeholder || edit_->placeholderText().isEmpty() != props.placeholder.empty()) {
        edit_->setPlaceholderText(to_qstring(props.placeholder));
    }
    // A pixel size of zero or less means make_font never set the font, so the first call sets it
    // even when the font props match the defaults.
    if (props.font != props_.font || props.size != props_.size || edit_->font().pixelSize() <= 0) {
        edit_->setFont(make_font(props.font, props.size));
    }
    // Disabled maps to read-only on the field; status() reports Disabled from the props.
    edit_->setReadOnly(!props.enabled);
    const bool moved = props.padding != props_.padding;
    const bool restyled = props.style != props_.style || props.enabled != props_.enabled;
    props_ = props;
    // place_edit reads props_.padding, so it runs only after props_ is assigned.
    if (moved) place_edit();
    // The padding decides whether the field may fill itself.
    if (restyled || moved) restyle();
}

Status InputView::status() const {
    if (!props_.enabled) return Status::Disabled;
    // The pointer over the view or over the child field both count as hovering.
    const bool hovered = underMouse() || edit_->underMouse();
    if (edit_->hasFocus()) return hovered ? Status::FocusedHovered : Status::Focused;
    return hovered ? Status::Hovered : Status::Active;
}

TextInputAppearance InputView::appearance() const {
    return props_.style ? (*props_.style)(shared_.theme, status())
                        : default_text_input_appearance(shared_.theme, status());
}

namespace {

// Whether a field placed inside the box by `p` lies clear of its border and
// of the rounding of its corners.
bool inside_border(const Padding& p, const Border& border, QSize box) {
    // Example: border width 1, radius 8, padding 4 on every side. x = y = 4 is not below 1 or at
    // least 8, so dx = dy = 4 and inner = 7; 32 ≤ 49 is inside. With padding 2, 72 > 49 is not,
    // and a field corner would reach into the rounding.
    const float w = border.color.a > 0 ? std::max(0.0f, border.width) : 0.0f;
    // Radius capped at half the box's shorter side.
    const float radius = std::min({border.radius, box.width() / 2.0f, box.height() / 2.0f});
    const float x = std::min(p.left, p.right);
    const float y = std::min(p.top, p.bottom);
    if (x < w || y < w) return false;
    if (x >= radius || y >= radius) return true;
    const float dx = radius - x;
    const float dy = radius - y;
    const float inner = std::max(0.0f, radius - w);
    return dx * dx + dy * dy <= inner * inner;
}

}  // namespace

void InputView::restyle() {
    TextInputAppearance a = appearance();
    // A field on an opaque box fills itself with the box's colour: Qt then
    // repaints the blinking cursor alone, not every widget under it.
    const bool opaque = a.background.a >= 1.0f && inside_border(props_.padding, a.border, size());
    const QColor base = opaque ? to_qcolor(a.background) : QColor(Qt::transparent);
    if (edit_->autoFillBackground() != opaque) edit_->setAutoFillBackground(opaque);
    QPalette pal = edit_->palette();
    // The same colours go into all three groups, so focus or a disabled field never falls back to
    // system colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, base);
        pal.setColor(group, QPalette::Window, base);
        pal.setColor(group, QPalette::Text, to_qcolor(a.value));
        pal.setColor(group, QPalette::PlaceholderText, to_qcolor(a.placeholder));
        pal.setColor(group, QPalette::Highlight, to_qcolor(a.selection));
        pal.setColor(group, QPalette::HighlightedText, to_qcolor(a.value));
    }
    // Set only on change, so an unchanged restyle gives the field no palette change.
    if (pal != edit_->palette()) edit_->setPalette(pal);
    update();
}

void InputView::place_edit() {
    const Padding& p = props_.padding;
    // QRect built from two corners is inclusive, hence the minus one. Padding is rounded to whole
    // pixels: a width of 200 with right padding 8.4 puts the right edge at x = 191.
    edit_->setGeometry(QRect(QPoint(static_cast<int>(std::lround(p.left)), static_cast<int>(std::lround(p.top))),
                             QPoint(width() - 1 - static_cast<int>(std::lround(p.right)),
                                    height() - 1 - static_cast<int>(std::lround(p.bottom)))));
}

void InputView::resizeEvent(QResizeEvent*) {
    // inside_border depends on the size, so a resize both re-places the field and restyles it.
    place_edit();
    restyle();
}
void InputView::enterEvent(QEnterEvent*) { restyle(); }
void InputView::leaveEvent(QEvent*) { restyle(); }

bool InputView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Enter is the input's own action when it submits, and no key event.
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && props_.submits) {
                    if (shared_.events.submitted) shared_.events.submitted(handler_);
                    return true;
                }
                // Consuming these keys keeps the field from acting on them: Ctrl+K, for one, does
                // not delete to the end of the line.
                if (passes_on(*key)) {
                    if (shared_.events.key) shared_.events.key(key);
                    return true;
                }
                break;
            }
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Enter:
            // Focus and hover changes of the child change status(), so the look is reapplied.
            case QEvent::Leave: restyle(); break;
            default: break;
        }
    }
    // Every other event, and every other watched object, gets Qt's default handling.
    return QWidget::eventFilter(watched, event);
}

void InputView::paintEvent(QPaintEvent*) {
    TextInputAppearance a = appearance();
    QPainter painter(this);
    paint_box(painter, QRectF(rect()), a.background, a.border);
}

// ---- PickListView ----

PickListView::PickListView(QWidget* parent, const Shared& shared) : QWidget(parent), shared_(shared) {
    setAttribute(Qt::WA_Hover);
}

void PickListView::set_props(const PickListProps& props, std::uint32_t handler) {
    // An open menu keeps its old items; set_props never rebuilds it, only open_menu does.
    props_ = props;
    handler_ = handler;
    update();
}

Status PickListView::status() const {
    // Open comes from the menu's visibility; hover comes from the tracked flag.
    const bool open = menu_ && menu_->isVisible();
    if (open) return hovered_ ? Status::OpenHovered : Status::Open;
    return hovered_ ? Status::Hovered : Status::Active;
}

PickListAppearance PickListView::appearance() const {
    return props_.style ? (*props_.style)(shared_.theme, status())
                        : default_pick_list_appearance(shared_.theme, status());
}

void PickListView::paintEvent(QPaintEvent*) {
    PickListAppearance a = appearance();
    QPainter painter(this);
    paint_box(painter, QRectF(rect()), a.background, a.border);
    const float size = drawn_text_size(props_.size);
    const Padding& p = props_.padding;
    // A selected index outside the labels shows the placeholder, as if nothing were chosen.
    const bool chosen = props_.selected && *props_.selected < props_.labels.size();
    const QString label = to_qstring(chosen ? props_.labels[*props_.selected] : props_.placeholder);
    QFont font = make_font(props_.font, props_.size);
    painter.setFont(font);
    painter.setPen(to_qcolor(chosen ? a.text : a.placeholder));
    const qreal handle = size * kPickListHandleFactor;
    // The text box starts at the padding and is one line tall. It loses the handle's room on the
    // right and never goes below zero width.
    QRectF text_rect(p.left, p.top, std::max<qreal>(0, width() - p.horizontal() - handle), line_height(size));
    painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    // The arrow: a small triangle centred in the handle's room.
    const qreal cx = width() - p.right - handle / 2;
    const qreal cy = height() / 2.0;
    // At size 16, half = 4: an arrow 8 wide and 4 tall, from cy − 2 down to cy + 2, pointing down.
    const qreal half = size * 0.25;
    QPainterPath arrow;
    arrow.moveTo(cx - half, cy - half / 2);
    arrow.lineTo(cx + half, cy - half / 2);
    arrow.lineTo(cx, cy + half / 2);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(to_qcolor(a.handle));
    painter.drawPath(arrow);
}

void PickListView::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}
void PickListView::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void PickListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    open_menu();
}

void PickListView::open_menu() {
    // With no labels there is no menu to open.
    if (props_.labels.empty()) return;
    if (!menu_) {
        // Created once and reused. As a child of the view it is deleted along with it.
        menu_ = new QMenu(this);
        // The open menu holds the pointer, so no leave event came while it
        // was open: whether the pointer is over the list is asked afresh.
        QObject::connect(menu_, &QMenu::aboutToHide, this, [this] {
            hovered_ = rect().contains(mapFromGlobal(QCursor::pos()));
            update();
        });
    }
    // Removes the previous opening's actions before the current labels are added.
    menu_->clear();
    // The menu's look comes from the style's menu appearance, else the theme default.
    MenuAppearance m = appearance().menu.value_or(default_menu_appearance(shared_.theme));
    menu_->setFont(make_font(props_.font, props_.size));
    menu_->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: %3px solid %4; }"
                                        "QMenu::item { padding: 4px 10px; }"
                                        "QMenu::item:selected { background: %5; color: %6; }")
                             .arg(css(m.background), css(m.text))
                             .arg(m.border.width)
                             .arg(css(m.border.color), css(m.selected_background), css(m.selected_text)));
    // The menu is never narrower than the list itself.
    menu_->setMinimumWidth(width());
    for (std::size_t i = 0; i < props_.labels.size(); ++i) {
        QAction* action = menu_->addAction(to_qstring(props_.labels[i]));
        action->setCheckable(true);
        // An empty selection matches no index, so no item is checked.
        action->setChecked(props_.selected == i);
        // Copied at opening, so a choice reports under the handler of the props the menu was built
        // from.
        const std::uint32_t handler = handler_;
        QObject::connect(action, &QAction::triggered, this, [this, handler, i] {
            if (shared_.events.chosen) shared_.events.chosen(handler, i);
        });
    }
    // Opens below the list, aligned to its left edge.
    menu_->popup(mapToGlobal(QPoint(0, height())));
    update();
}

// ---- ScrollView ----

ScrollView::ScrollView(QWidget* parent, const Shared& shared, std::function<void()> scrolled)
    : QWidget(parent),
      shared_(shared),
      scrolled_(std::move(scrolled)),
      viewport_(new QWidget(this)),
      content_(new QWidget(viewport_)),
      bar_(new QScrollBar(Qt::Vertical, this)) {
    // Hidden until set_extent reports overflow.
    bar_->setSingleStep(20);
    bar_->hide();
    // Every value change moves the content up by the value, tells the owner, and queues a position
    // report.
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        content_->move(0, -value);
        if (scrolled_) scrolled_();
        note_position();
    });
    restyle();
}

void ScrollView::set_extent(QSize viewport, int content_height, bool overflow, const ScrollableProps& props) {
    // Decided on the old range; the slack absorbs the rounding of content heights.
    constexpr int kEndSlack = 2;
    const bool anchored = props.anchor == ScrollAnchor::End;
    // Only a change from an earlier id counts as fresh; the first extent is not fresh.
    const bool fresh = content_id_ && *content_id_ != props.content_id;
    content_id_ = props.content_id;
    const bool follow =
        anchored && (fresh || !anchored_end_ || bar_->value() >= bar_->maximum() - kEndSlack);
    anchored_end_ = anchored;
    viewport_->setGeometry(0, 0, viewport.width(), viewport.height());
    if (content_->size() != QSize(viewport.width(), content_height)) {
        content_->resize(viewport.width(), content_height);
    }
    bar_->setGeometry(viewport.width(), 0, static_cast<int>(kScrollbarWidth), viewport.height());
    bar_->setPageStep(std::max(1, viewport.height()));
    // setRange clamps the value, so the offset survives while it stays in range.
    bar_->setRange(0, std::max(0, content_height - viewport.height()));
    bar_->setVisible(overflow);
    if (follow) {
        bar_->setValue(bar_->maximum());
    } else if (fresh) {
        // New content that is not anchored at the end opens at the top.
        bar_->setValue(0);
    }
    // setValue emits nothing when the value is unchanged, so the content is placed here directly.
    content_->move(0, -bar_->value());
    note_position();
}

int ScrollView::offset() const { return bar_->value(); }

void ScrollView::set_reporting(std::uint32_t handler) {
    // A new handler forgets the last report, so it gets the position even when that has not moved.
    if (handler != report_handler_) reported_.reset();
    report_handler_ = handler;
}

ScrollPosition ScrollView::position() const {
    return ScrollPosition{static_cast<float>(bar_->value()), static_cast<float>(viewport_->height())};
}

void ScrollView::note_position() {
    // One queued call covers many scroll steps. Nothing is queued when not reporting, when a
    // report is already queued, or when the position matches the last one reported.
    if (report_handler_ == kNoHandler || report_queued_ || reported_ == position()) return;
    report_queued_ = true;
    // A queued invocation runs on a later turn of the event loop, outside the current render.
    QMetaObject::invokeMethod(this, [this] { report_position(); }, Qt::QueuedConnection);
}

void ScrollView::report_position() {
    report_queued_ = false;
    const ScrollPosition now = position();
    // Checked again because the handler or the position may have changed while the call was
    // queued.
    if (report_handler_ == kNoHandler || reported_ == now || !shared_.events.scrolled) return;
    reported_ = now;
    shared_.events.scrolled(report_handler_, now);
}

void ScrollView::restyle() {
    const Palette& p = shared_.theme.palette;
    // The handle colour mixes the background 25% toward the text, and 40% under hover.
    bar_->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px;"
                                       " min-height: 24px; margin: 1px 2px; }"
                                       "QScrollBar::handle:vertical:hover { background: %3; }"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                                       " background: none; }")
                            .arg(static_cast<int>(kScrollbarWidth))
                            .arg(css(mix(p.background, p.text, 0.25f)), css(mix(p.background, p.text, 0.4f))));
}

void ScrollView::wheelEvent(QWheelEvent* event) {
    // A hidden bar means nothing overflows. The ignored event goes on to the parent.
    if (!bar_->isVisible()) {
        event->ignore();
        return;
    }
    // Without a pixel delta, one notch (an angle delta of 120) scrolls 3 × 20 = 60 px. The
    // division is integer, so only whole notches count.
    const int delta = event->pixelDelta().isNull() ? event->angleDelta().y() / 120 * bar_->singleStep() * 3
                                                   : event->pixelDelta().y();
    bar_->setValue(bar_->value() - delta);
}

}  // namespace velorin::ui::qt
