#include "bin/gui/application.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/settings.hpp"
#include "ui/qt/run.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>

// A save asked just before the window closed is still written, for a few
// seconds at most; then quick_exit, because the connection worker may be
// blocked in a read and nothing is sent at that moment.
int main() {
    auto runner = std::make_shared<velorin::gui::EffectRunner>();
    const int code = velorin::ui::qt::run(
        velorin::gui::make_application(velorin::gui::ui_settings_path, velorin::gui::config_file_path, runner));
    runner->finish_saves(std::chrono::seconds(5));
    std::quick_exit(code);
}
