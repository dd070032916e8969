/*
 * Builds the real client for end-to-end tests and drives it as a person would. The constructor
 * writes the UI settings and the configuration into a temporary folder and moves the process
 * there, so that make_application finds both files by their relative paths. It then wraps the
 * application in a Program and shows it in a Qt window. The finders look only at shown widgets:
 * buttons by a text inside them, inputs by their placeholder, and the composer by placeholder
 * words in the window's language. wait_until pumps Qt events so that timers and rendering go on
 * while a test polls. The destructor closes the window and returns to the earlier working folder.
 */
#include "client_window.hpp"

#include "config/store.hpp"
#include "ui/qt/text.hpp"
#include "ui_qt/shown_widgets.hpp"

#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace velorin::e2e {

// The condition is checked before the deadline, so one that already holds returns true even with a
// zero limit. Between checks, qWait(20) runs pending Qt events instead of blocking them.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QTest::qWait(20);
    }
    return true;
}

// Always English, whatever language the window was given.
QString tr(gui::TextKey key) { return ui::qt::to_qstring(std::string(gui::translate(gui::Language::English, key))); }

gui::StoredUiSettings ClientWindow::english_settings() {
    gui::StoredUiSettings settings;
    settings.ui.language = gui::Language::English;
    return settings;
}

ClientWindow::ClientWindow(const config::AppConfig& config, gui::StoredUiSettings settings)
    : language_(settings.ui.language) {
    // Both files must exist before the folder change below, because the application reads them
    // through relative paths.
    if (!gui::write_ui_settings(settings, folder_.path() / gui::ui_settings_path)) {
        throw std::runtime_error("cannot write the settings file");
    }
    if (!config::write_config_file((folder_.path() / gui::config_file_path).string(), config)) {
        throw std::runtime_error("cannot write the configuration file");
    }
    std::error_code ignored;
    // The non-throwing overload is used here, so an unreadable current folder leaves
    // previous_folder_ empty instead of aborting. The change on the next line does throw.
    previous_folder_ = std::filesystem::current_path(ignored);
    std::filesystem::current_path(folder_.path());
    auto app = gui::make_application(gui::ui_settings_path, gui::config_file_path);
    // Copied before `app` is moved into the Program, which takes ownership of it.
    const ui::WindowSettings settings_of_window = app.window;
    program_ = std::make_unique<ui::Program<gui::AppState, gui::UiMessage>>(std::move(app));
    window_ = std::make_unique<ui::qt::Window>(*program_, settings_of_window);
    window_->start();
    window_->show();
    (void)QTest::qWaitForWindowExposed(window_.get());
}

ClientWindow::~ClientWindow() {
    close();
    std::error_code ignored;
    std::filesystem::current_path(previous_folder_, ignored);
}

// Dereferences program_, so this is only valid until close() resets it.
const gui::AppState& ClientWindow::state() const { return *program_->state(); }

using ui::qt::testing::shown_widgets;

QStringList ClientWindow::texts() {
    QStringList out;
    if (!window_) return out;
    for (ui::qt::TextView* t : shown_widgets<ui::qt::TextView>(window_.get())) out.push_back(t->text());
    return out;
}

bool ClientWindow::shows(const QString& text) { return texts().contains(text); }

// Returns the first button, in shown order, that has any descendant text equal to the label. For
// example, a "#demo" row that also shows a member count "2" is found by "#demo".
ui::qt::ButtonView* ClientWindow::button(const QString& label) {
    if (!window_) return nullptr;
    for (ui::qt::ButtonView* b : shown_widgets<ui::qt::ButtonView>(window_.get())) {
        for (ui::qt::TextView* t : b->findChildren<ui::qt::TextView*>()) {
            if (t->text() == label) return b;
        }
    }
    return nullptr;
}

QStringList ClientWindow::button_texts(const QString& label) {
    QStringList out;
    if (ui::qt::ButtonView* b = button(label)) {
        for (ui::qt::TextView* t : b->findChildren<ui::qt::TextView*>()) out.push_back(t->text());
    }
    return out;
}

ui::qt::InputView* ClientWindow::input(const QString& placeholder) {
    if (!window_) return nullptr;
    for (ui::qt::InputView* i : shown_widgets<ui::qt::InputView>(window_.get())) {
        if (i->line_edit()->placeholderText() == placeholder) return i;
    }
    return nullptr;
}

// A placeholder of the form "MessageTo words + space + name" marks an active buffer. The two hints
// cover the cases where no buffer is chosen or the channel was left.
ui::qt::InputView* ClientWindow::composer() {
    if (!window_) return nullptr;
    const auto words = [&](gui::TextKey key) { return ui::qt::to_qstring(std::string(gui::translate(language_, key))); };
    const QString prefix = words(gui::TextKey::MessageTo) + " ";
    for (ui::qt::InputView* i : shown_widgets<ui::qt::InputView>(window_.get())) {
        const QString placeholder = i->line_edit()->placeholderText();
        if (placeholder.startsWith(prefix) || placeholder == words(gui::TextKey::SelectBufferHint) ||
            placeholder == words(gui::TextKey::NotJoinedHint)) {
            return i;
        }
    }
    return nullptr;
}

bool ClientWindow::press(const QString& label) {
    ui::qt::ButtonView* b = button(label);
    if (!b) return false;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    return true;
}

bool ClientWindow::type_and_enter(const QString& placeholder, const QString& text) {
    return type_into(input(placeholder), text);
}

bool ClientWindow::say(const QString& line) { return type_into(composer(), line); }

bool ClientWindow::type_into(ui::qt::InputView* in, const QString& text) {
    if (!in) return false;
    in->line_edit()->setFocus();
    QTest::keyClicks(in->line_edit(), text);
    // Every keystroke renders a new frame; the input widget is kept across them.
    QTest::keyClick(in->line_edit(), Qt::Key_Return);
    return true;
}

// Matches whole log lines only, not substrings.
bool ClientWindow::log_has(std::string_view line) const {
    const auto& log = state().tech_log;
    return std::find(log.begin(), log.end(), line) != log.end();
}

QImage ClientWindow::grab() { return window_ ? window_->grab().toImage() : QImage(); }

// The window is closed and dropped before the Program it refers to. The null check makes a second
// call, such as the one from the destructor, harmless.
void ClientWindow::close() {
    if (window_) window_->close();
    window_.reset();
    program_.reset();
}

}  // namespace velorin::e2e
