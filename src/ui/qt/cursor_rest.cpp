/*
 * Lets the text cursor stop blinking after a spell without user input and brings the blink back on
 * the next input. The constructor records the platform's flash time, starts a single-shot timer
 * and filters every event of the application. Input restarts the timer and restores the recorded
 * flash time. A timeout sets the flash time to 0. The destructor gives the recorded time back if
 * the cursor is still resting.
 */
#include "ui/qt/cursor_rest.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace velorin::ui::qt {

namespace {

// Only presses, wheel turns and focus changes count; mouse movement and key releases leave the
// countdown running.
bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::FocusIn: return true;
        default: return false;
    }
}

}  // namespace

CursorRest::CursorRest(std::chrono::milliseconds after) {
    QStyleHints* hints = QGuiApplication::styleHints();
    flash_ms_ = hints->cursorFlashTime();
    // A change the platform makes while the cursor blinks is its new setting.
    QObject::connect(hints, &QStyleHints::cursorFlashTimeChanged, this, [this](int ms) {
        // rest() sets the flash time to 0, and that change also arrives here; while resting it is
        // ignored, so flash_ms_ keeps the platform's own value.
        if (!resting_) flash_ms_ = ms;
    });
    timer_.setSingleShot(true);
    timer_.setInterval(static_cast<int>(after.count()));
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { rest(); });
    QCoreApplication::instance()->installEventFilter(this);
    timer_.start();
}

CursorRest::~CursorRest() {
    QCoreApplication::instance()->removeEventFilter(this);
    if (resting_) QGuiApplication::styleHints()->setCursorFlashTime(flash_ms_);
}

bool CursorRest::eventFilter(QObject* watched, QEvent* event) {
    // The event is never consumed: it always goes on to its target.
    if (is_user_input(event->type())) wake();
    return QObject::eventFilter(watched, event);
}

void CursorRest::wake() {
    // Every input restarts the countdown, even while the cursor is awake.
    timer_.start();
    if (!resting_) return;
    resting_ = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flash_ms_);
}

void CursorRest::rest() {
    // A flash time of 0 means the platform already asks for no blink, so there is nothing to stop.
    if (resting_ || flash_ms_ == 0) return;
    // This is set before the write below, so the change signal that the write emits is skipped by
    // the constructor's handler.
    resting_ = true;
    // A field that blinks takes the new time at once and shows its cursor.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

}  // namespace velorin::ui::qt
