#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace velorin::ui::qt {

// The text cursor blinks while the user is at the keyboard or the mouse, and
// rests, shown and still, after a while without either, as GTK's does: a
// window left open then costs nothing to keep drawing. Watches every event of
// the application's thread; the blink comes back with the next key, click,
// wheel turn or change of focus.
class CursorRest final : public QObject {
public:
    static constexpr std::chrono::milliseconds default_after{10000};

    explicit CursorRest(std::chrono::milliseconds after = default_after);
    // The blink is given back, as the platform set it.
    ~CursorRest() override;
    CursorRest(const CursorRest&) = delete;
    CursorRest& operator=(const CursorRest&) = delete;

    [[nodiscard]] bool resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void rest();

    // The platform's flash time; 0 when it asks for no blink.
    int flash_ms_ = 0;
    bool resting_ = false;
    QTimer timer_;
};

}  // namespace velorin::ui::qt
