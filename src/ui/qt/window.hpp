#pragma once

#include "ui/application.hpp"
#include "ui/qt/cursor_rest.hpp"
#include "ui/qt/renderer.hpp"
#include "ui/qt/text.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace velorin::ui::qt {

// The application's window: runs the host's frames through the renderer,
// clears itself with the theme's background, turns key presses no widget
// consumed into key events, runs the tick timer while asked, and rests the
// text cursor while the user is away.
class Window final : public QWidget, public TextColorSource {
    Q_OBJECT

public:
    Window(Host& host, const WindowSettings& settings);
    ~Window() override;

    // Boots the application and shows its first frame.
    void start();
    [[nodiscard]] Renderer& renderer() { return *renderer_; }
    [[nodiscard]] const QTimer& tick_timer() const { return tick_; }
    [[nodiscard]] std::optional<QColor> text_color() const override;
    // Hands an event to the application, as the widgets and the timer do.
    void deliver(BackendEvent event);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab is the application's, never focus traversal.
    bool focusNextPrevChild(bool next) override;

private:
    void show_frame(Frame frame);
    void key(QKeyEvent* event);
    void listen_to(std::shared_ptr<Doorbell> bell);
    // With a tick bell: the next tick, as soon as the last one's cost allows
    // (see tick_wait).
    void schedule_tick();
    [[nodiscard]] int tick_wait_ms() const;
    // The timer only queues the tick's work, behind the user's input; tick() does it.
    void ticked();
    void tick();

    Host& host_;
    std::optional<Renderer> renderer_;
    QTimer tick_;
    // Since the end of the last tick's work or of the paint that drew it.
    QElapsedTimer since_tick_;
    // What the last tick cost this thread, its paint included.
    qint64 tick_cost_ns_ = 0;
    bool tick_paint_pending_ = false;
    bool tick_queued_ = false;
    std::shared_ptr<Doorbell> bell_;
    Subscription subscription_;
    CursorRest cursor_rest_;
};

// Makes the QApplication and the window and runs until the window is closed.
int run_window(Host& host, const WindowSettings& settings);

}  // namespace velorin::ui::qt
