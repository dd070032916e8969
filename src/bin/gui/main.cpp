#include "bin/gui/boot.hpp"
#include "bin/gui/settings.hpp"
#include "bin/gui/views/application.hpp"
#include "ui/qt/run.hpp"

#include <cstdlib>

// quick_exit: the connection worker may be blocked in a read when the window
// closes, and nothing is saved or sent at that moment.
int main() {
    std::quick_exit(velorin::ui::qt::run(
        velorin::gui::make_application(velorin::gui::ui_settings_path, velorin::gui::config_file_path)));
}
