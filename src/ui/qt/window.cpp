#include "ui/qt/window.hpp"

#include "ui/qt/keys.hpp"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <deque>

namespace velorin::ui::qt {

Window::Window(Host& host, const WindowSettings& settings) : host_(host) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(static_cast<int>(settings.size.width), static_cast<int>(settings.size.height));
    if (settings.min_size) {
        setMinimumSize(static_cast<int>(settings.min_size->width), static_cast<int>(settings.min_size->height));
    }
    if (settings.icon && settings.icon->valid()) {
        const Icon& icon = *settings.icon;
        QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                     static_cast<qsizetype>(icon.width) * 4, QImage::Format_RGBA8888);
        setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }
    WidgetEvents events;
    events.pressed = [this](std::uint32_t h) { deliver(ButtonPressed{h}); };
    events.edited = [this](std::uint32_t h, const QString& text) { deliver(InputEdited{h, text.toStdString()}); };
    events.submitted = [this](std::uint32_t h) { deliver(InputSubmitted{h}); };
    events.chosen = [this](std::uint32_t h, std::size_t i) { deliver(OptionChosen{h, i}); };
    events.key = [this](QKeyEvent* e) { key(e); };
    renderer_.emplace(this, std::move(events));
    tick_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] { deliver(TimerTicked{}); });
}

// The renderer's widgets go first: they read it while they are torn down.
Window::~Window() { renderer_.reset(); }

void Window::start() { show_frame(host_.start()); }

std::optional<QColor> Window::text_color() const { return to_qcolor(renderer_->theme().palette.text); }

void Window::deliver(BackendEvent event) {
    std::optional<Frame> frame = host_.handle(std::move(event));
    if (frame) show_frame(std::move(*frame));
}

void Window::show_frame(Frame frame) {
    if (windowTitle() != to_qstring(frame.title)) setWindowTitle(to_qstring(frame.title));
    const bool repaint = frame.theme.palette.background != renderer_->theme().palette.background;
    renderer_->render(std::move(frame.root), frame.theme);
    if (repaint) update();
    subscription_ = frame.subscription;
    if (subscription_.tick) {
        const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, subscription_.tick->count()));
        if (!tick_.isActive() || tick_.interval() != ms) tick_.start(ms);
    } else if (tick_.isActive()) {
        tick_.stop();
    }
}

void Window::key(QKeyEvent* event) {
    if (!subscription_.keyboard) return;
    if (auto k = to_key_event(*event)) deliver(KeyPressed{std::move(*k)});
}

void Window::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), to_qcolor(renderer_->theme().palette.background));
}

void Window::resizeEvent(QResizeEvent*) { renderer_->relayout(); }

void Window::keyPressEvent(QKeyEvent* event) { key(event); }

bool Window::focusNextPrevChild(bool) { return false; }

int run_window(Host& host, const WindowSettings& settings) {
    static int argc = 1;
    static char name[] = "velorinirc";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    Window window(host, settings);
    window.start();
    window.show();
    return QApplication::exec();
}

}  // namespace velorin::ui::qt
