/*
 * Checks the GUI settings file from outside. load_ui_settings returns an expected holding either
 * an error text or an optional StoredUiSettings, and that optional is empty when the file does not
 * exist; write_ui_settings writes all twelve keys back. Each test runs in the InTempDir fixture:
 * it writes raw text with put, calls the loader or the writer, then compares the result or the
 * file's bytes as read back by content_of. Load errors carry one of two prefixes, one for a file
 * that cannot be read and one for text that was read but is invalid. A failed write must leave the
 * folder as it was.
 */
#include "bin/gui/settings.hpp"

#include "config/toml_limits.hpp"
#include "gui/app_test_support.hpp"
#include "support/non_regular_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace velorin::gui {
namespace {

namespace fs = std::filesystem;

// The one path every test reads and writes. Error texts and the files_in listings show it by its
// bare name, velorinirc-ui.toml.
const fs::path settings_file = ui_settings_path;

void put(const fs::path& path, std::string_view content) {
    // Binary mode with truncation writes the exact bytes given and replaces whatever the file
    // held, so a case never sees text left by the case before it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte until end of file. If the file cannot be opened, the result is simply
    // empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so the names are sorted to let tests compare
    // against a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
}

// Starts from default StoredUiSettings and applies the given lambda, so each case states only the
// fields that differ from the defaults.
StoredUiSettings with(auto change) {
    StoredUiSettings settings;
    change(settings);
    return settings;
}

// The exact output expected for default settings: twelve lines in a fixed key order, each ending
// in a newline. The writer's output is compared byte for byte against it.
const std::string default_file_text =
    "theme_mode = \"dark\"\n"
    "log_open = false\n"
    "density = \"compact\"\n"
    "chat_font_size = 13\n"
    "ui_font_size = 12\n"
    "show_timestamps = true\n"
    "show_joins_parts = true\n"
    "show_notices = true\n"
    "confirm_close = false\n"
    "show_log = true\n"
    "log_detail = \"normal\"\n"
    "language = \"es-ES\"\n";

using UiSettingsFile = testing::InTempDir;

// A missing file is a success that carries no settings, not an error, and loading must not create
// the file.
TEST_F(UiSettingsFile, MissingFileIsNoFileAndStaysMissing) {
    const auto loaded = load_ui_settings(settings_file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, std::nullopt);
    EXPECT_FALSE(fs::exists(settings_file));
}

// Every case loads successfully, and any key that is absent keeps its value from default
// StoredUiSettings.
TEST_F(UiSettingsFile, ValidFilesTakeDefaultsForMissingKeys) {
    struct Case {
        const char* name;
        std::string content;
        StoredUiSettings expected;
    };
    // Keys match by exact spelling and only at the top level: "Theme_Mode" is a different key and
    // is ignored, and the [ui] sub-table is skipped whole, so its -5 is never checked.
    const Case cases[] = {
        {"empty file", "", StoredUiSettings{}},
        {"language only", "language = \"en-US\"\n",
         with([](StoredUiSettings& s) { s.ui.language = Language::English; })},
        {"unknown keys and sub-tables are ignored",
         "Theme_Mode = \"Light\"\nlog_open = true\nextra = [1, 2]\n[ui]\nchat_font_size = -5\n",
         with([](StoredUiSettings& s) { s.log_open = true; })},
        {"sizes at the ends of the steppers' range",
         "chat_font_size = " + std::to_string(chat_font_sizes.min) + "\nui_font_size = " +
             std::to_string(ui_font_sizes.max) + "\n",
         with([](StoredUiSettings& s) {
             // The stepper ranges are inclusive: both min and max load as they are.
             s.ui.chat_font_size = chat_font_sizes.min;
             s.ui.ui_font_size = ui_font_sizes.max;
         })},
        {"sizes at the other ends",
         "chat_font_size = " + std::to_string(chat_font_sizes.max) + "\nui_font_size = " +
             std::to_string(ui_font_sizes.min) + "\n",
         with([](StoredUiSettings& s) {
             s.ui.chat_font_size = chat_font_sizes.max;
             s.ui.ui_font_size = ui_font_sizes.min;
         })},
        {"every key changed",
         "theme_mode = \"light\"\nlog_open = true\ndensity = \"normal\"\nchat_font_size = 20\n"
         "ui_font_size = 15\nshow_timestamps = false\nshow_joins_parts = false\nshow_notices = false\n"
         "confirm_close = true\nshow_log = false\nlog_detail = \"verbose\"\nlanguage = \"ja-JP\"\n",
         with([](StoredUiSettings& s) {
             s.theme_mode = ThemeMode::Light;
             s.log_open = true;
             // A positional aggregate. After density, the fields follow the file's key order: 20
             // is chat_font_size, 15 is ui_font_size, then the five booleans and the log detail
             // and language.
             s.ui = UiSettings{UiDensity::Normal, 20, 15, false, false, false, true, false,
                               LogDetail::Verbose, Language::Japanese};
         })},
        {"keys in any order, comments allowed", "# mine\nlog_detail = \"minimal\"\ntheme_mode = \"light\"\n",
         with([](StoredUiSettings& s) {
             s.ui.log_detail = LogDetail::Minimal;
             s.theme_mode = ThemeMode::Light;
         })},
    };
    // All cases share the same file. put truncates it each time, so each load sees only that
    // case's text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(settings_file, c.content);
        const auto loaded = load_ui_settings(settings_file);
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        // The outer expected says the load succeeded; the inner optional must also hold settings,
        // because the file exists.
        ASSERT_TRUE(loaded->has_value());
        EXPECT_EQ(**loaded, c.expected);
    }
}

// One bad key rejects the whole file, valid keys beside it included.
TEST_F(UiSettingsFile, AnyBadValueRejectsTheWholeFile) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Builds one "key = number" line, so the out-of-range cases follow the stepper bounds whatever
    // they are.
    const auto size_line = [](const char* key, std::uint64_t size) {
        return std::string(key) + " = " + std::to_string(size) + "\n";
    };
    // The first case puts a valid language line before the bad theme to show that a good key does
    // not save the file.
    const Case cases[] = {
        {"capitalised theme", "language = \"en-US\"\ntheme_mode = \"Dark\"\n"},
        {"language code in lower case", "language = \"en-us\"\n"},
        {"unknown density", "density = \"roomy\"\n"},
        {"unknown log detail", "log_detail = \"Normal\"\n"},
        {"negative size", "chat_font_size = -1\n"},
        {"size above 32 bits", "chat_font_size = 4294967296\n"},
        // A size the steppers cannot reach could lock the user out of the window.
        {"chat size below the steppers' range", size_line("chat_font_size", chat_font_sizes.min - 1)},
        {"chat size above it", size_line("chat_font_size", chat_font_sizes.max + 1)},
        {"ui size below the steppers' range", size_line("ui_font_size", ui_font_sizes.min - 1)},
        {"ui size above it", size_line("ui_font_size", ui_font_sizes.max + 1)},
        {"zero size", "ui_font_size = 0\n"},
        {"largest 32-bit size", "chat_font_size = 4294967295\n"},
        {"float size", "chat_font_size = 13.0\n"},
        {"string size", "ui_font_size = \"12\"\n"},
        {"string for a boolean", "log_open = \"true\"\n"},
        {"integer for a boolean", "show_log = 1\n"},
        {"integer for an enumeration", "density = 1\n"},
        {"table for an enumeration", "theme_mode = { dark = true }\n"},
        {"repeated key", "log_open = true\nlog_open = false\n"},
        {"not TOML", "theme_mode = \n"},
    };
    // Every case must fail with the invalid-file prefix, not the read prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(settings_file, c.content);
        const auto loaded = load_ui_settings(settings_file);
        ASSERT_FALSE(loaded.has_value());
        EXPECT_TRUE(loaded.error().starts_with("velorinirc-ui.toml no es válido: ")) << loaded.error();
        // The error must carry a reason after the prefix, not the prefix alone.
        EXPECT_GT(loaded.error().size(), std::string_view("velorinirc-ui.toml no es válido: ").size());
    }

    put(settings_file, "theme_mode = \"light\"\nui_font_size = 1000000\n");
    EXPECT_EQ(load_ui_settings(settings_file).error(),
              "velorinirc-ui.toml no es válido: invalid value for `ui_font_size` at line 2, column 16: 1000000 is "
              "not between " + std::to_string(ui_font_sizes.min) + " and " + std::to_string(ui_font_sizes.max));
}

TEST_F(UiSettingsFile, UnreadableFileIsAReadError) {
    // These bytes in a value must be reported with the read prefix, not as invalid TOML.
    put(settings_file, "theme_mode = \"light\"\nlog_open = \xff\xfe\n");
    auto loaded = load_ui_settings(settings_file);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().starts_with("no se pudo leer velorinirc-ui.toml: ")) << loaded.error();

    fs::remove(settings_file);
    // A directory at the settings path is a read error, and its reason is the one the system
    // gives.
    fs::create_directory(settings_file);
    loaded = load_ui_settings(settings_file);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), "no se pudo leer velorinirc-ui.toml: Is a directory");

    // A named pipe would block the start for ever.
    fs::remove(settings_file);
    // A named pipe with owner read and write. Opening it for reading would wait for a writer, so
    // the loader must refuse it by its type.
    ASSERT_EQ(::mkfifo(settings_file.c_str(), 0600), 0);
    // The watchdog watches the pipe's path, and fired() tells the test afterwards whether the load
    // blocked.
    const test::PipeWatchdog watchdog({settings_file});
    loaded = load_ui_settings(settings_file);
    EXPECT_FALSE(watchdog.fired()) << "the load blocked on the named pipe";
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), "no se pudo leer velorinirc-ui.toml: Is a named pipe, not a regular file");
}

// A file made to hurt the reader is an error like any other bad file.
TEST_F(UiSettingsFile, DeepKeysAndHugeFilesAreErrors) {
    std::string deep;
    // 35000 "a." segments make a dotted key far past the nesting limit.
    for (int i = 0; i < 35000; ++i) deep += "a.";
    put(settings_file, "language = \"en-US\"\n" + deep + "a = 1\n");
    auto loaded = load_ui_settings(settings_file);
    ASSERT_FALSE(loaded.has_value());
    // Column 257 falls just past 128 two-character "a." segments (128 × 2 = 256). The parser stops
    // there instead of walking all 35000 levels.
    EXPECT_EQ(loaded.error(),
              "velorinirc-ui.toml no es válido: TOML parse error at line 2, column 257: "
              "key path nested too deeply (more than 128 levels)");

    // "# ", then max_toml_file_size characters, then a newline: three bytes over the limit, which
    // is refused with the read prefix.
    put(settings_file, "# " + std::string(config::max_toml_file_size, 'x') + "\n");
    loaded = load_ui_settings(settings_file);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), "no se pudo leer velorinirc-ui.toml: file is larger than 8 MiB");

    // Refused without being read whole (the file is sparse on disk).
    fs::resize_file(settings_file, std::uintmax_t{10} << 30);
    // The file now claims 10 GiB (10 << 30). The same size error shows that the loader refuses it
    // by size, not after reading it.
    loaded = load_ui_settings(settings_file);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), "no se pudo leer velorinirc-ui.toml: file is larger than 8 MiB");
}

TEST_F(UiSettingsFile, DefaultsAreWrittenAsTwelveLines) {
    // Even at their defaults, all twelve keys are written out, so the file always lists every
    // setting.
    ASSERT_TRUE(write_ui_settings(StoredUiSettings{}, settings_file).has_value());
    EXPECT_EQ(content_of(settings_file), default_file_text);
}

TEST_F(UiSettingsFile, WritingReplacesTheWholeFileAndReadsBack) {
    // An old comment, an unknown key and an old value. None of them may survive the write.
    put(settings_file, "# old comment\nextra = 1\nchat_font_size = 30\n");
    const StoredUiSettings settings = with([](StoredUiSettings& s) {
        s.theme_mode = ThemeMode::Light;
        s.ui.language = Language::Portuguese;
        s.ui.chat_font_size = chat_font_sizes.max;
        s.ui.ui_font_size = ui_font_sizes.min;
        s.ui.log_detail = LogDetail::Minimal;
        s.ui.confirm_close = true;
    });
    ASSERT_TRUE(write_ui_settings(settings, settings_file).has_value());

    const std::string text = content_of(settings_file);
    // The whole file is rewritten in the fixed key order. Only the changed values differ from
    // default_file_text.
    EXPECT_EQ(text,
              "theme_mode = \"light\"\nlog_open = false\ndensity = \"compact\"\nchat_font_size = " +
                  std::to_string(chat_font_sizes.max) + "\nui_font_size = " + std::to_string(ui_font_sizes.min) +
                  "\nshow_timestamps = true\nshow_joins_parts = true\nshow_notices = true\n"
                  "confirm_close = true\nshow_log = true\nlog_detail = \"minimal\"\nlanguage = \"pt-PT\"\n");
    const auto loaded = load_ui_settings(settings_file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, settings);
    // Only the settings file is left in the folder after the write.
    EXPECT_EQ(files_in(dir()), std::vector<std::string>{"velorinirc-ui.toml"});
}

// Every language is tried with each log detail, and density is set off its default, so each
// enumeration's text must read back as the same value.
TEST_F(UiSettingsFile, EveryLanguageAndChoiceSurvivesARoundTrip) {
    for (Language language : all_languages) {
        for (LogDetail detail : {LogDetail::Minimal, LogDetail::Normal, LogDetail::Verbose}) {
            const StoredUiSettings settings = with([&](StoredUiSettings& s) {
                s.ui.language = language;
                s.ui.log_detail = detail;
                s.ui.density = UiDensity::Normal;
            });
            ASSERT_TRUE(write_ui_settings(settings, settings_file).has_value());
            const auto loaded = load_ui_settings(settings_file);
            ASSERT_TRUE(loaded.has_value()) << loaded.error();
            EXPECT_EQ(*loaded, settings);
        }
    }
}

// A failed write reports the error and leaves whatever was there untouched,
// with no temporary file left behind.
TEST_F(UiSettingsFile, FailedWriteLeavesNoTraceAndKeepsTheOldContent) {
    // Writing into a folder that does not exist fails. The error keeps the path exactly as given,
    // with the system's reason text.
    auto written = write_ui_settings(StoredUiSettings{}, "missing-folder/velorinirc-ui.toml");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), (UiSettingsWriteError{"missing-folder/velorinirc-ui.toml", "No such file or directory"}));
    // format_ui_settings_write_error adds the write prefix in front of the path and the reason.
    EXPECT_EQ(format_ui_settings_write_error(written.error()),
              "no se pudo escribir missing-folder/velorinirc-ui.toml: No such file or directory");
    // Nothing is created in the temp folder, not even a temporary file.
    EXPECT_TRUE(files_in(dir()).empty());

    fs::create_directory(settings_file);
    // The settings path is now a directory with a file inside it. The write must fail without
    // touching that file.
    put(settings_file / "inside", "kept");
    written = write_ui_settings(StoredUiSettings{}, settings_file);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().path, "velorinirc-ui.toml");
    EXPECT_FALSE(written.error().reason.empty());
    EXPECT_EQ(content_of(settings_file / "inside"), "kept");
    EXPECT_EQ(files_in(dir()), std::vector<std::string>{"velorinirc-ui.toml"});

    fs::remove_all(settings_file);
    put(settings_file, "theme_mode = \"light\"\n");
    // Read-only for owner and group. The write must be refused with the read-only reason, and the
    // old text must stay.
    fs::permissions(settings_file, fs::perms::owner_read | fs::perms::group_read);
    written = write_ui_settings(StoredUiSettings{}, settings_file);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(format_ui_settings_write_error(written.error()), "no se pudo escribir velorinirc-ui.toml: File is read-only");
    EXPECT_EQ(content_of(settings_file), "theme_mode = \"light\"\n");
    EXPECT_EQ(files_in(dir()), std::vector<std::string>{"velorinirc-ui.toml"});
}

// Each log detail sets how many log lines are shown: 3, 5 and 8.
TEST(LogDetail, VisibleLineCounts) {
    EXPECT_EQ(visible_log_lines(LogDetail::Minimal), 3u);
    EXPECT_EQ(visible_log_lines(LogDetail::Normal), 5u);
    EXPECT_EQ(visible_log_lines(LogDetail::Verbose), 8u);
}

}  // namespace
}  // namespace velorin::gui
