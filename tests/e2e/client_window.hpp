#pragma once

// The real client, assembled exactly as the program does it, in a window
// rendered offscreen, with the finders and gestures a test needs to use it as
// a person would: press buttons by their label, type into inputs found by
// their placeholder, read the texts the window shows.

#include "bin/gui/app_state.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/settings.hpp"
#include "bin/gui/application.hpp"
#include "config/records.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace velorin::e2e {

using namespace std::chrono_literals;

// Processes Qt events (the tick timer included) until `done` holds or the
// time runs out; says which.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

class ClientWindow {
public:
    // Writes both files into a fresh working folder (the settings in English
    // unless others are given), moves there, and starts the application in a
    // shown window.
    explicit ClientWindow(const config::AppConfig& config, gui::StoredUiSettings settings = english_settings());
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    [[nodiscard]] const gui::AppState& state() const;
    [[nodiscard]] ui::qt::Window& window() { return *window_; }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_.path(); }
    [[nodiscard]] std::filesystem::path config_path() const { return folder_.path() / "velorinirc.toml"; }

    // Every text the window shows now, in tree order.
    [[nodiscard]] QStringList texts();
    [[nodiscard]] bool shows(const QString& text);
    // The shown button whose content holds this exact text, or null.
    [[nodiscard]] ui::qt::ButtonView* button(const QString& label);
    // The texts inside the shown button that holds `label`.
    [[nodiscard]] QStringList button_texts(const QString& label);
    // The shown text input with this placeholder, or null.
    [[nodiscard]] ui::qt::InputView* input(const QString& placeholder);

    // The message input under the chat: its placeholder names the active
    // buffer, or says how to choose one or that the channel is left.
    [[nodiscard]] ui::qt::InputView* composer();

    // Clicks the button; false when there is none.
    bool press(const QString& label);
    // Types the text into the input, then Enter; false when there is none.
    bool type_and_enter(const QString& placeholder, const QString& text);
    // Types the line into the composer, then Enter.
    bool say(const QString& line);

    [[nodiscard]] bool log_has(std::string_view line) const;
    [[nodiscard]] QImage grab();

    // As the window closing ends the program: the window and the application
    // state go, and with them the GUI's end of the worker's channels.
    void close();

    [[nodiscard]] static gui::StoredUiSettings english_settings();

private:
    bool type_into(ui::qt::InputView* input, const QString& text);

    gui::Language language_;

    test::TempFolder folder_;
    std::filesystem::path previous_folder_;
    std::unique_ptr<ui::Program<gui::AppState, gui::UiMessage>> program_;
    std::unique_ptr<ui::qt::Window> window_;
};

// A text of the interface in the language the tests pick.
[[nodiscard]] QString tr(gui::TextKey key);

}  // namespace velorin::e2e
