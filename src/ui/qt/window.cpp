#include "ui/qt/window.hpp"

#include "ui/qt/keys.hpp"
#include "ui/tick_pace.hpp"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>

namespace velorin::ui::qt {

namespace {

// CPU time of the calling thread: what a tick cost this thread, which the
// wall clock overstates whenever other programs hold the processor.
qint64 thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The event that does a tick's work.
QEvent::Type tick_event_type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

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
    events.scrolled = [this](std::uint32_t h, ScrollPosition at) { deliver(Scrolled{h, at}); };
    renderer_.emplace(this, std::move(events));
    // A coarse timer may fire late by a twentieth of its interval.
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] { ticked(); });
}

// The bell may ring on another thread until it stops listening. The
// renderer's widgets go first: they read it while they are torn down.
Window::~Window() {
    listen_to(nullptr);
    renderer_.reset();
}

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
    const bool bell_changed = frame.subscription.tick_bell != subscription_.tick_bell;
    subscription_ = frame.subscription;
    if (!subscription_.tick) {
        tick_.stop();
    } else if (subscription_.tick_bell) {
        // Ticks wait for the bell; a periodic timer left from before goes.
        if (!tick_.isSingleShot()) tick_.stop();
        tick_.setSingleShot(true);
    } else {
        const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, subscription_.tick->count()));
        tick_.setSingleShot(false);
        if (!tick_.isActive() || tick_.interval() != ms) tick_.start(ms);
    }
    if (bell_changed) listen_to(subscription_.tick ? subscription_.tick_bell : nullptr);
}

void Window::listen_to(std::shared_ptr<Doorbell> bell) {
    if (bell_ == bell) return;
    if (bell_) bell_->listen({});
    bell_ = std::move(bell);
    if (!bell_) return;
    // Called on the ringing thread: only hand the news to this one.
    bell_->listen([this] { QMetaObject::invokeMethod(this, [this] { schedule_tick(); }, Qt::QueuedConnection); });
}

void Window::schedule_tick() {
    if (!subscription_.tick || !bell_ || tick_.isActive() || tick_queued_) return;
    tick_.start(tick_wait_ms());
}

int Window::tick_wait_ms() const {
    if (!since_tick_.isValid() || !subscription_.tick) return 0;
    const auto period = std::max(std::chrono::milliseconds(1), *subscription_.tick);
    const std::chrono::nanoseconds left = tick_wait(std::chrono::nanoseconds(tick_cost_ns_),
                                                    std::chrono::nanoseconds(since_tick_.nsecsElapsed()), period);
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// A tick applies what the other thread reported and draws it, which can hold
// this thread for a while under a flood: its work is posted below every other
// event, so the keys that wait when the timer runs out are handled first.
void Window::ticked() {
    if (tick_queued_) return;
    // The tick's paint came after the timer was set, and made it dearer.
    if (bell_) {
        if (const int wait = tick_wait_ms(); wait > 0) {
            tick_.start(wait);
            return;
        }
    }
    tick_queued_ = true;
    QCoreApplication::postEvent(this, new QEvent(tick_event_type()), std::numeric_limits<int>::min());
}

void Window::tick() {
    tick_queued_ = false;
    tick_paint_pending_ = false;
    // And what they changed is drawn before the work starts: a paint they
    // asked for in the same pass over the queue would come after it.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    const qint64 work = thread_cpu_ns();
    // Answered before the work is taken: whatever comes after rings again.
    if (bell_) (void)bell_->answer();
    std::optional<Frame> frame = host_.handle(TimerTicked{});
    if (frame) show_frame(std::move(*frame));
    tick_cost_ns_ = thread_cpu_ns() - work;
    tick_paint_pending_ = frame.has_value();
    since_tick_.restart();
}

bool Window::event(QEvent* event) {
    if (event->type() == tick_event_type()) {
        tick();
        return true;
    }
    if (event->type() == QEvent::UpdateRequest && tick_paint_pending_) {
        tick_paint_pending_ = false;
        const qint64 paint = thread_cpu_ns();
        const bool done = QWidget::event(event);
        tick_cost_ns_ += thread_cpu_ns() - paint;
        since_tick_.restart();
        return done;
    }
    return QWidget::event(event);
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
