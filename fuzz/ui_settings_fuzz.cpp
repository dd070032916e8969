// The text of velorinirc-ui.toml read into the settings record; settings that
// read are saved to a file and loaded back, and must come back the same.

#include "bin/gui/settings.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

namespace {

using namespace velorin;

// One folder per run, made before the first input and removed at exit.
std::filesystem::path scratch_folder;

void remove_scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velorin-ui-settings-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    scratch_folder = pattern;
    std::atexit(remove_scratch_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto settings = gui::parse_ui_settings(text, gui::ui_settings_path);
    if (!settings) {
        FUZZ_CHECK(!settings.error().empty());
        return 0;
    }

    const std::filesystem::path file = scratch_folder / gui::ui_settings_path;
    FUZZ_CHECK(gui::write_ui_settings(*settings, file).has_value());
    const auto loaded = gui::load_ui_settings(file);
    FUZZ_CHECK(loaded.has_value() && loaded->has_value());
    FUZZ_CHECK(**loaded == *settings);
    return 0;
}
