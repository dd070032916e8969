#pragma once

#include "ui/node.hpp"
#include "ui/qt/text.hpp"
#include "ui/style.hpp"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace velorin::ui::qt {

// What the widgets report to the renderer.
struct WidgetEvents {
    std::function<void(std::uint32_t)> pressed;
    std::function<void(std::uint32_t, const QString&)> edited;
    std::function<void(std::uint32_t)> submitted;
    std::function<void(std::uint32_t, std::size_t)> chosen;
    // A key press a text input passes on.
    std::function<void(QKeyEvent*)> key;
    // Where a scrollable that reports its position now stands.
    std::function<void(std::uint32_t, ScrollPosition)> scrolled;
};

// Widgets read the current theme when they draw.
struct Shared {
    Theme theme;
    WidgetEvents events;
};

class ButtonView final : public QWidget, public TextColorSource {
    Q_OBJECT

public:
    ButtonView(QWidget* parent, const Shared& shared);
    void set_props(const ButtonProps& props, std::uint32_t handler);
    [[nodiscard]] Status status() const;
    [[nodiscard]] ButtonAppearance appearance() const;
    [[nodiscard]] std::optional<QColor> text_color() const override;
    // Re-reads the theme-dependent parts (the shadow).
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const Shared& shared_;
    ButtonProps props_;
    std::uint32_t handler_ = kNoHandler;
    bool pressed_ = false;
};

class ContainerView final : public QWidget, public TextColorSource {
    Q_OBJECT

public:
    ContainerView(QWidget* parent, const Shared& shared);
    void set_props(const ContainerProps& props);
    [[nodiscard]] ContainerAppearance appearance() const;
    [[nodiscard]] std::optional<QColor> text_color() const override;
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Shared& shared_;
    ContainerProps props_;
};

class InputView final : public QWidget {
    Q_OBJECT

public:
    InputView(QWidget* parent, const Shared& shared);
    void set_props(const TextInputProps& props, std::uint32_t handler);
    [[nodiscard]] Status status() const;
    [[nodiscard]] TextInputAppearance appearance() const;
    [[nodiscard]] QLineEdit* line_edit() const { return edit_; }
    // Applies the look of the current status and theme.
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_edit();

    const Shared& shared_;
    TextInputProps props_;
    std::uint32_t handler_ = kNoHandler;
    QLineEdit* edit_;
};

class PickListView final : public QWidget {
    Q_OBJECT

public:
    PickListView(QWidget* parent, const Shared& shared);
    void set_props(const PickListProps& props, std::uint32_t handler);
    [[nodiscard]] Status status() const;
    [[nodiscard]] PickListAppearance appearance() const;
    // The open drop-down, or null.
    [[nodiscard]] QMenu* menu() const { return menu_; }
    void open_menu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const Shared& shared_;
    PickListProps props_;
    std::uint32_t handler_ = kNoHandler;
    QMenu* menu_ = nullptr;
    // Kept from enter and leave events, not underMouse(): Qt leaves that set
    // when a popup took the pointer away.
    bool hovered_ = false;
};

// A vertical scroll area: a clipping viewport, a content widget moved by the
// offset, and a bar in the gutter at the right.
class ScrollView final : public QWidget {
    Q_OBJECT

public:
    ScrollView(QWidget* parent, const Shared& shared, std::function<void()> scrolled);
    // Sizes the viewport and the content. Anchored at the end, the view goes to
    // the bottom on its first extent and whenever it was at the bottom before.
    // New content (another id) opens at the anchor: the top or the bottom.
    void set_extent(QSize viewport, int content_height, bool overflow, const ScrollableProps& props);
    [[nodiscard]] int offset() const;
    // Reports the position through the shared events under this handler from
    // now on (kNoHandler: not at all). A report goes on the next turn of the
    // event loop, never from inside a render, and only when it changed.
    void set_reporting(std::uint32_t handler);
    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] QScrollBar* bar() const { return bar_; }
    void restyle();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] ScrollPosition position() const;
    void note_position();
    void report_position();

    const Shared& shared_;
    std::function<void()> scrolled_;
    std::uint32_t report_handler_ = kNoHandler;
    std::optional<ScrollPosition> reported_;
    bool report_queued_ = false;
    QWidget* viewport_;
    QWidget* content_;
    QScrollBar* bar_;
    // Whether the last extent was anchored at the end, and what it showed.
    bool anchored_end_ = false;
    std::optional<std::uint64_t> content_id_;
};

// The rectangle of a box with its border inside the widget's rect.
void paint_box(QPainter& painter, const QRectF& rect, std::optional<Color> background, const Border& border);
void apply_shadow(QWidget* widget, const Shadow& shadow);

}  // namespace velorin::ui::qt
