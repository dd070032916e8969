/*
 * Tests boot, which reads the interface settings file and then the configuration file from the
 * working directory and builds the starting AppState. Each case runs in InTempDir's fresh folder,
 * writes the files by hand, calls boot, and then checks the tech log, the notices, the selected
 * network and what remains on disk. Empty, invalid, too deeply nested or non-regular files must
 * leave defaults in place and stay on disk as written. Leftovers of interrupted saves are removed
 * before loading. The last two tests check title and subscription against states built directly.
 */
#include "bin/gui/boot.hpp"

#include "app_test_support.hpp"
#include "bin/gui/notices.hpp"
#include "bin/gui/settings.hpp"
#include "bin/gui/update.hpp"
#include "config/store.hpp"
#include "support/isolated.hpp"
#include "support/non_regular_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace velorin::gui {
namespace {

using testing::InTempDir;
using testing::apply;
using testing::saves_of;
using velorin::test::isolated;

// Reads the whole file as raw bytes, so comparisons see the exact content, including files that
// boot must leave untouched.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes it, so the full
// text is on disk before boot reads it.
void write_text(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

class Boot : public InTempDir {
protected:
    // The settings path comes first and the configuration path second. Both are relative, so they
    // resolve inside the test's temporary folder.
    AppState boot_here() { return boot("velorinirc-ui.toml", "velorinirc.toml"); }
};

TEST_F(Boot, FirstStartCreatesTheDefaultConfigurationAndSelectsItsNetwork) {
    AppState state = boot_here();

    ASSERT_TRUE(state.config.has_value());
    // The stored default must select Nimbrel and copy its first network into the nickname, the
    // editor name and the server form.
    EXPECT_EQ(state.config->config, config::default_app_config());
    EXPECT_TRUE(std::filesystem::exists("velorinirc.toml"));
    // Only the configuration file is created at first start; the settings file is not.
    EXPECT_FALSE(std::filesystem::exists("velorinirc-ui.toml"));
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"configuración cargada"});
    EXPECT_EQ(state.selected_network, "Nimbrel");
    EXPECT_EQ(state.nickname_input, "VelorinUser");
    EXPECT_EQ(state.editing_network, "Nimbrel");
    EXPECT_EQ(state.server_form, server_form_from_network(state.config->config.networks.front()));
    EXPECT_EQ(state.ui, UiSettings{});

    // The second start loads the file the first one wrote.
    AppState again = boot_here();
    ASSERT_TRUE(again.config.has_value());
    EXPECT_EQ(again.config->config, state.config->config);
}

TEST_F(Boot, AppliesTheSettingsFileBeforeTheConfiguration) {
    // A valid file sets the theme, the log panel and the language. Keys it omits, such as the chat
    // font size, keep their defaults.
    write_text("velorinirc-ui.toml", "theme_mode = \"light\"\nlog_open = true\nlanguage = \"en-US\"\n");

    AppState state = boot_here();

    EXPECT_EQ(state.theme_mode, ThemeMode::Light);
    EXPECT_TRUE(state.log_panel_open);
    EXPECT_EQ(state.ui.language, Language::English);
    EXPECT_EQ(state.ui.chat_font_size, UiSettings{}.chat_font_size);
    // The log order shows that the settings file is handled before the configuration is loaded.
    EXPECT_EQ(state.tech_log, (std::vector<std::string>{"ajustes de interfaz cargados", "configuración cargada"}));
}

TEST_F(Boot, ReportsABadSettingsFileAndKeepsTheDefaults) {
    // "Dark" with a capital is rejected, so the whole file is refused and even its valid language
    // key takes no effect.
    write_text("velorinirc-ui.toml", "theme_mode = \"Dark\"\nlanguage = \"en-US\"\n");

    AppState state = boot_here();

    EXPECT_EQ(state.ui, UiSettings{});
    EXPECT_EQ(state.theme_mode, ThemeMode::Dark);
    ASSERT_EQ(state.tech_log.size(), 2u);
    // The expected text comes from loading the same file again, so the test follows whatever
    // wording the settings parser produces.
    const std::string expected = "ajustes de interfaz no disponibles: " + load_ui_settings("velorinirc-ui.toml").error();
    EXPECT_EQ(state.tech_log[0], expected);
    EXPECT_EQ(state.tech_log[1], "configuración cargada");
    // A bad file is not rewritten at start.
    EXPECT_EQ(read_text("velorinirc-ui.toml"), "theme_mode = \"Dark\"\nlanguage = \"en-US\"\n");
    // The window says why the defaults hold.
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::SettingsNotLoaded);
    EXPECT_EQ(state.notices[0].detail, load_ui_settings("velorinirc-ui.toml").error());
}

TEST_F(Boot, ShowsASizeTheSteppersCannotReachUntilASettingIsSavedAgain) {
    // A size far above any value the steppers reach fails to load, so defaults apply and the
    // notice quotes the number.
    write_text("velorinirc-ui.toml", "chat_font_size = 4000000000\n");

    AppState state = boot_here();

    EXPECT_EQ(state.ui, UiSettings{});
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::SettingsNotLoaded);
    EXPECT_NE(state.notices[0].detail.find("4000000000"), std::string::npos) << state.notices[0].detail;
    EXPECT_NE(notice_text(Language::English, state.notices[0]).find("velorinirc-ui.toml was not loaded"),
              std::string::npos);

    // Any settings change saves the file again, here with the theme toggled from the default Dark
    // to Light.
    const std::vector<Effect::SaveFile> saves = saves_of(update(state, UiMessage::ToggleTheme{}));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, "velorinirc-ui.toml");
    EXPECT_EQ(parse_ui_settings(saves[0].bytes, "saved").value().theme_mode, ThemeMode::Light);
    // A FileSaved report that carries the save's serial and no error clears the notice about the
    // unloaded file.
    apply(state, UiMessage::Tick{{}, {FileSaved{SavedFile::Settings, saves[0].serial, std::nullopt}}});
    EXPECT_TRUE(state.notices.empty());
}

// A WebSocket server section that turns the certificate check off, as a user
// might copy it from a TLS one.
constexpr std::string_view unverified_wss = R"(active_network = "Example WSS"

[[networks]]
name = "Example WSS"
auto_join = ["#velorin"]
preferred_capabilities = []

[[networks.servers]]
host = "irc.example.net"
port = 443
transport = "SecureWebSocket"

[networks.servers.tls]
verify_certificates = false
accept_invalid_certificates = false

[networks.identity]
nickname = "my_nick"
alternate_nicknames = []
username = "my_nick"
realname = "My Name"
)";

TEST_F(Boot, RunsWithoutConfigurationWhenTheFileDoesNotLoadAndSaysWhy) {
    struct Case {
        const char* name;
        std::string_view content;
        std::string error;
    };
    // No exact error is pinned for the empty file, so its error field stays empty and only the
    // shared checks run for it.
    const Case cases[] = {
        {"empty file", "", ""},
        {"wss without verification", unverified_wss,
         "a wss server must verify certificates and cannot use a pinned fingerprint or client certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text("velorinirc.toml", c.content);

        AppState state = boot_here();

        EXPECT_FALSE(state.config.has_value());
        EXPECT_FALSE(state.selected_network.has_value());
        EXPECT_TRUE(state.nickname_input.empty());
        EXPECT_EQ(state.server_form, default_server_form());
        EXPECT_FALSE(state.editing_network.has_value());
        // Loading the same file again gives the exact text that boot should have logged and shown
        // as a notice.
        const std::string error = config::format_config_error(config::load_or_create_config("velorinirc.toml").error());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(state.tech_log, std::vector<std::string>{"configuración no disponible: " + error});
        // A file that failed to load is left exactly as written and is not replaced by the
        // default.
        EXPECT_EQ(read_text("velorinirc.toml"), c.content);
        // The window says why it has no networks.
        ASSERT_EQ(state.notices.size(), 1u);
        EXPECT_EQ(state.notices[0].kind, Notice::Kind::ConfigNotLoaded);
        EXPECT_EQ(state.notices[0].detail, error);
    }
}

// Files that crashed the TOML library leave the program running on its defaults.
TEST_F(Boot, StartsWithDefaultsWhenBothFilesHoldATooDeepKey) {
    std::string deep;
    // Each "a." adds one key level, far past the limit of 128 quoted in the expected message.
    for (int i = 0; i < 35000; ++i) deep += "a.";
    deep += "a = 1\n";
    write_text("velorinirc-ui.toml", deep);
    // The leading bracket turns the line into a table header, so the error column is one further
    // along: 258 instead of 257.
    write_text("velorinirc.toml", "[" + deep);

    AppState state = boot_here();

    EXPECT_EQ(state.ui, UiSettings{});
    EXPECT_FALSE(state.config.has_value());
    EXPECT_FALSE(state.selected_network.has_value());
    ASSERT_EQ(state.tech_log.size(), 2u);
    EXPECT_EQ(state.tech_log[0],
              "ajustes de interfaz no disponibles: velorinirc-ui.toml no es válido: TOML parse error at line 1, "
              "column 257: key path nested too deeply (more than 128 levels)");
    EXPECT_TRUE(state.tech_log[1].starts_with(
        "configuración no disponible: toml read error: TOML parse error at line 1, column 258\n"));
    EXPECT_TRUE(state.tech_log[1].ends_with("key path nested too deeply (more than 128 levels)"));
}

// Named pipes in place of both files blocked the start before any window showed.
TEST_F(Boot, StartsWithDefaultsWhenBothFilesAreNamedPipes) {
    ASSERT_EQ(::mkfifo("velorinirc-ui.toml", 0600), 0);
    ASSERT_EQ(::mkfifo("velorinirc.toml", 0600), 0);
    // The watchdog gets both pipe paths, and fired() reports afterward whether boot blocked on one
    // of them.
    const test::PipeWatchdog watchdog({dir() / "velorinirc-ui.toml", dir() / "velorinirc.toml"});

    AppState state = boot_here();

    EXPECT_FALSE(watchdog.fired()) << "the start blocked on a named pipe";
    EXPECT_EQ(state.ui, UiSettings{});
    EXPECT_FALSE(state.config.has_value());
    EXPECT_EQ(state.tech_log,
              (std::vector<std::string>{
                  "ajustes de interfaz no disponibles: no se pudo leer velorinirc-ui.toml: Is a named pipe, not a "
                  "regular file",
                  "configuración no disponible: io error: Is a named pipe, not a regular file"}));
    // The pipe is still a pipe after boot, so boot neither replaced it nor removed it.
    EXPECT_EQ(test::file_type("velorinirc.toml"), S_IFIFO);
}

TEST_F(Boot, RemovesTheLeftoversOfInterruptedSavesFirst) {
    // A child that exits at once leaves a process id that no longer runs, so leftovers named after
    // it come from a process that is gone.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Leftover names are a dot, the file name, ".tmp-", the process id and a counter. Both files
    // hold truncated text that would not parse.
    const std::string ui_leftover = ".velorinirc-ui.toml.tmp-" + std::to_string(gone) + "-0";
    const std::string config_leftover = ".velorinirc.toml.tmp-" + std::to_string(gone) + "-1";
    write_text(ui_leftover, "theme_mode = \"li");
    write_text(config_leftover, "active_network = ");
    // A file with a similar name that is not a temporary leftover must survive with its content.
    write_text(".velorinirc-ui.toml.bak", "mine");

    AppState state = boot_here();

    EXPECT_FALSE(std::filesystem::exists(ui_leftover));
    EXPECT_FALSE(std::filesystem::exists(config_leftover));
    EXPECT_EQ(read_text(".velorinirc-ui.toml.bak"), "mine");
    // The only log line is the configuration's, so the cleanup adds nothing to the tech log.
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"configuración cargada"});
}

TEST_F(Boot, SelectsNothingWhenTheActiveNameMatchesNoNetwork) {
    config::AppConfig stored = config::default_app_config();
    // The name is matched exactly: lower-case "nimbrel" does not select the Nimbrel network, and
    // no other network is picked in its place.
    stored.active_network = "nimbrel";
    ASSERT_TRUE(config::write_config_file("velorinirc.toml", stored).has_value());

    AppState state = boot_here();

    ASSERT_TRUE(state.config.has_value());
    EXPECT_FALSE(state.selected_network.has_value());
    EXPECT_TRUE(state.nickname_input.empty());
    EXPECT_EQ(state.server_form, default_server_form());
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"configuración cargada"});
}

TEST(Title, NamesTheNetworkAndTheActiveBuffer) {
    AppState state;
    state.active_buffer = BufferKey::channel("#ayuda");
    EXPECT_EQ(title(state), "VelorinIRC");

    state.selected_network = "Nimbrel";
    // isolated wraps the buffer name in a directional isolate, so the name's text direction cannot
    // spill into the rest of the title.
    EXPECT_EQ(title(state), "VelorinIRC \u2014 Nimbrel / " + isolated("#ayuda"));

    state.active_buffer = BufferKey::private_chat("ana");
    EXPECT_EQ(title(state), "VelorinIRC \u2014 Nimbrel / " + isolated("ana"));

    // A name that closes an isolate it never opened cannot end its own early.
    state.active_buffer = BufferKey::private_chat("\u2069\u202Ea");
    // The stray closing isolate is dropped, and the open override is closed before the wrapper's
    // own closing isolate.
    EXPECT_EQ(title(state), "VelorinIRC \u2014 Nimbrel / \u2068\u202Ea\u202C\u2069");

    state.active_buffer.reset();
    EXPECT_EQ(title(state), "VelorinIRC \u2014 Nimbrel");
}

TEST(Subscription, TicksOnlyWhileAWorkerRunsOrASaveIsUnderWay) {
    AppState state;
    // With no worker and no pending save, no tick interval is requested.
    EXPECT_EQ(subscription(state), (ui::Subscription{true, std::nullopt}));

    state.worker_running = true;
    // A running worker is polled every 200 milliseconds.
    EXPECT_EQ(subscription(state), (ui::Subscription{true, std::chrono::milliseconds(200)}));
    state.worker_running = false;
    EXPECT_EQ(subscription(state).tick, std::nullopt);

    // A save's outcome comes back with a tick, and then the tick stops.
    apply(state, UiMessage::ToggleTheme{});
    EXPECT_EQ(subscription(state).tick, std::chrono::milliseconds(200));
    // Serial 1 is the serial the test expects for this state's first save. The report settles it,
    // no save remains pending, and ticking stops.
    apply(state, UiMessage::Tick{{}, {FileSaved{SavedFile::Settings, 1, std::nullopt}}});
    EXPECT_EQ(subscription(state).tick, std::nullopt);
}

}  // namespace
}  // namespace velorin::gui
