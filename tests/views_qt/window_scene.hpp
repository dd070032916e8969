#pragma once

// The real window of the client, rendered offscreen with the real fonts, for
// a state a test makes.

#include "bin/gui/app_state.hpp"
#include "bin/gui/application.hpp"
#include "gui/app_test_support.hpp"
#include "ui/application.hpp"
#include "ui/qt/text.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"
#include "ui_qt/shown_widgets.hpp"

#include <QApplication>

#include <functional>
#include <memory>
#include <vector>

namespace velorin::gui::testing {

class WindowScene {
public:
    WindowScene(std::function<AppState()> make, ui::Size size)
        : program_(application(std::move(make))), window_(program_, program_.application().window) {
        window_.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        window_.start();
        QApplication::processEvents();
    }

    ui::qt::Window& window() { return window_; }
    const AppState& state() const { return *program_.state(); }

    // Widgets of a kind that are shown (not the ones waiting for deletion).
    template <class W>
    std::vector<W*> all() { return ui::qt::testing::shown_widgets<W>(&window_); }

    ui::qt::TextView* text(const QString& content) {
        for (ui::qt::TextView* t : all<ui::qt::TextView>()) {
            if (t->text() == content) return t;
        }
        return nullptr;
    }
    ui::qt::ButtonView* button(const QString& label) {
        for (ui::qt::ButtonView* b : all<ui::qt::ButtonView>()) {
            for (ui::qt::TextView* t : b->findChildren<ui::qt::TextView*>()) {
                if (t->text() == label) return b;
            }
        }
        return nullptr;
    }

private:
    static ui::Application<AppState, UiMessage> application(std::function<AppState()> make) {
        ui::Application<AppState, UiMessage> app = make_application("unused-ui.toml", "unused.toml");
        app.boot = std::move(make);
        return app;
    }

    ui::Program<AppState, UiMessage> program_;
    ui::qt::Window window_;
};

// Keeps the worker's ends of fake sessions open while their states are shown.
struct Workers {
    std::vector<FakeWorker> ends;
    void attach(AppState& state) { ends.push_back(attach_fake_worker(state)); }
};

}  // namespace velorin::gui::testing
