#include "bin/gui/update.hpp"

#include "app_test_support.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/settings.hpp"
#include "config/store.hpp"
#include "support/special_files.hpp"

#include <gtest/gtest.h>


namespace velorin::gui {
namespace {

using testing::InTempDir;
using M = UiMessage;

StoredUiSettings stored_of(const AppState& state) {
    return StoredUiSettings{state.theme_mode, state.log_panel_open, state.ui};
}

std::optional<StoredUiSettings> file_settings() {
    auto loaded = load_ui_settings(ui_settings_path);
    EXPECT_TRUE(loaded.has_value());
    return loaded ? *loaded : std::nullopt;
}

struct SettingCase {
    const char* name;
    UiMessage message;
    void (*expect)(StoredUiSettings&);
};

const SettingCase setting_cases[] = {
    {"theme", M::ToggleTheme{}, [](StoredUiSettings& s) { s.theme_mode = ThemeMode::Light; }},
    {"density", M::DensitySelected{UiDensity::Normal}, [](StoredUiSettings& s) { s.ui.density = UiDensity::Normal; }},
    {"log detail", M::LogDetailSelected{LogDetail::Verbose},
     [](StoredUiSettings& s) { s.ui.log_detail = LogDetail::Verbose; }},
    {"language", M::LanguageSelected{Language::Japanese},
     [](StoredUiSettings& s) { s.ui.language = Language::Japanese; }},
    {"chat font up", M::ChatFontIncreased{}, [](StoredUiSettings& s) { s.ui.chat_font_size = 14; }},
    {"chat font down", M::ChatFontDecreased{}, [](StoredUiSettings& s) { s.ui.chat_font_size = 12; }},
    {"ui font up", M::UiFontIncreased{}, [](StoredUiSettings& s) { s.ui.ui_font_size = 13; }},
    {"ui font down", M::UiFontDecreased{}, [](StoredUiSettings& s) { s.ui.ui_font_size = 11; }},
    {"timestamps", M::ToggleTimestamps{}, [](StoredUiSettings& s) { s.ui.show_timestamps = false; }},
    {"joins and parts", M::ToggleJoinsParts{}, [](StoredUiSettings& s) { s.ui.show_joins_parts = false; }},
    {"notices", M::ToggleNotices{}, [](StoredUiSettings& s) { s.ui.show_notices = false; }},
    {"confirm close", M::ToggleConfirmClose{}, [](StoredUiSettings& s) { s.ui.confirm_close = true; }},
    {"show log", M::ToggleShowLog{}, [](StoredUiSettings& s) { s.ui.show_log = false; }},
    {"log panel", M::ToggleLogPanel{}, [](StoredUiSettings& s) { s.log_open = true; }},
};

class InterfaceActions : public InTempDir {};

TEST_F(InterfaceActions, EverySettingChangeIsAppliedAndWritten) {
    for (const auto& c : setting_cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ui_settings_path);
        AppState state;
        StoredUiSettings expected;
        c.expect(expected);

        update(state, c.message);

        EXPECT_EQ(stored_of(state), expected);
        EXPECT_EQ(file_settings(), expected);
        EXPECT_TRUE(state.tech_log.empty());
    }
}

TEST_F(InterfaceActions, ChangesGoToTheFileTheSettingsWereReadFrom) {
    std::filesystem::create_directory(dir() / "elsewhere");
    const auto settings = dir() / "elsewhere" / "ui.toml";
    AppState state = boot(settings, dir() / "elsewhere" / "velorinirc.toml");
    update(state, M::ToggleTheme{});
    auto written = load_ui_settings(settings);
    ASSERT_TRUE(written && written->has_value());
    EXPECT_EQ((*written)->theme_mode, ThemeMode::Light);
    EXPECT_FALSE(std::filesystem::exists(ui_settings_path));
}

TEST_F(InterfaceActions, PanelsDialogsAndFilterWriteNothing) {
    AppState state;
    update(state, M::ToggleChannelList{});
    EXPECT_TRUE(state.channel_list_open);
    update(state, M::ChannelFilterChanged{"lin"});
    EXPECT_EQ(state.channel_filter, "lin");
    update(state, M::OpenSettings{});
    update(state, M::OpenAbout{});
    EXPECT_TRUE(state.settings_open);
    EXPECT_TRUE(state.about_open);
    update(state, M::CloseSettings{});
    update(state, M::CloseAbout{});
    EXPECT_FALSE(state.settings_open);
    EXPECT_FALSE(state.about_open);
    update(state, M::ToggleChannelList{});
    EXPECT_FALSE(state.channel_list_open);
    EXPECT_FALSE(std::filesystem::exists(ui_settings_path));
}

// The steppers' range is the one the settings file is read with, so what they
// reach always loads again.
TEST_F(InterfaceActions, TextSizesStayWithinTheSteppersRange) {
    constexpr FontSizeRange chat = chat_font_sizes;
    constexpr FontSizeRange ui = ui_font_sizes;
    struct SizeCase {
        UiMessage message;
        bool chat;
        std::uint32_t from;
        std::uint32_t to;
    };
    const SizeCase cases[] = {
        {M::ChatFontDecreased{}, true, 12, 11},
        {M::ChatFontDecreased{}, true, chat.min, chat.min},
        {M::ChatFontDecreased{}, true, 8, chat.min},
        {M::ChatFontDecreased{}, true, 0, chat.min},
        {M::UiFontDecreased{}, false, 11, 10},
        {M::UiFontDecreased{}, false, ui.min, ui.min},
        {M::UiFontDecreased{}, false, 4, ui.min},
        {M::ChatFontIncreased{}, true, chat.max - 1, chat.max},
        {M::ChatFontIncreased{}, true, chat.max, chat.max},
        {M::UiFontIncreased{}, false, ui.max - 1, ui.max},
        {M::UiFontIncreased{}, false, ui.max, ui.max},
        // Sizes no file can give any more come back into the range.
        {M::ChatFontIncreased{}, true, 4294967295u, chat.max},
        {M::UiFontDecreased{}, false, 1000000, ui.max},
        {M::UiFontIncreased{}, false, 0, ui.min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.chat ? " chat" : " ui"));
        AppState state;
        (c.chat ? state.ui.chat_font_size : state.ui.ui_font_size) = c.from;
        update(state, c.message);
        EXPECT_EQ(c.chat ? state.ui.chat_font_size : state.ui.ui_font_size, c.to);
        EXPECT_EQ(file_settings(), stored_of(state));
    }
}

// The settings file behind a link to a device: a click must not put a file in
// the device's place (run as root with a link to /dev/null, that would be the
// system's).
TEST_F(InterfaceActions, ASettingChangeNeverReplacesADevice) {
    if (!test::make_null_device(dir() / "null")) GTEST_SKIP() << "making a device node is not permitted here";
    std::filesystem::create_symlink("null", ui_settings_path);
    AppState state;

    update(state, M::ToggleTheme{});

    EXPECT_EQ(state.theme_mode, ThemeMode::Light);
    EXPECT_EQ(state.tech_log,
              std::vector<std::string>{"no se pudo escribir velorinirc-ui.toml: Is a character device, not a regular file"});
    EXPECT_EQ(test::file_type(dir() / "null"), S_IFCHR);
    EXPECT_TRUE(std::filesystem::is_symlink(ui_settings_path));
}

TEST_F(InterfaceActions, HidingTheLogCollapsesItsPanelAndExpandingShowsIt) {
    AppState state;
    update(state, M::ToggleLogPanel{});
    EXPECT_TRUE(state.log_panel_open);

    update(state, M::ToggleShowLog{});
    EXPECT_FALSE(state.ui.show_log);
    EXPECT_FALSE(state.log_panel_open);

    update(state, M::ToggleShowLog{});
    EXPECT_TRUE(state.ui.show_log);
    EXPECT_FALSE(state.log_panel_open);

    update(state, M::ToggleShowLog{});
    update(state, M::ToggleLogPanel{});
    EXPECT_TRUE(state.ui.show_log);
    EXPECT_TRUE(state.log_panel_open);
    EXPECT_EQ(file_settings(), stored_of(state));
}

TEST_F(InterfaceActions, AFailedSettingsWriteIsLoggedShownAndTheChangeKept) {
    std::filesystem::create_directory(ui_settings_path);
    AppState state;

    update(state, M::ToggleTheme{});

    EXPECT_EQ(state.theme_mode, ThemeMode::Light);
    StoredUiSettings stored = stored_of(state);
    const auto failure = write_ui_settings(stored, ui_settings_path);
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(state.tech_log, std::vector<std::string>{format_ui_settings_write_error(failure.error())});
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::SettingsNotSaved);
    EXPECT_EQ(state.notices[0].detail, failure.error().reason);

    // Every change tries again; the first that is written takes the notice away.
    update(state, M::ToggleTimestamps{});
    EXPECT_EQ(state.notices.size(), 1u);
    std::filesystem::remove(ui_settings_path);
    update(state, M::ToggleTimestamps{});
    EXPECT_TRUE(state.notices.empty());
    EXPECT_EQ(file_settings(), stored_of(state));
}

// A store of two networks whose file lies in the test folder.
AppState with_networks() {
    AppState state;
    config::AppConfig app = config::default_app_config();
    config::NetworkConfig second = app.networks.front();
    second.name = "Libera";
    second.servers.front().host = "irc.libera.example";
    second.identity.nickname = "ana";
    second.identity.alternate_nicknames = {"ana_", "ana__"};
    second.servers.push_back(second.servers.front());
    second.servers.front().password = "secret";
    second.preferred_capabilities = {"server-time"};
    app.networks.push_back(second);
    state.config = config::ConfigStore{"velorinirc.toml", app};
    return state;
}

TEST_F(InterfaceActions, PickingANetworkFillsTheNicknameAndTheForm) {
    AppState state = with_networks();
    state.nickname_input = "typed";

    update(state, M::NetworkSelected{"Libera"});
    EXPECT_EQ(state.selected_network, "Libera");
    EXPECT_EQ(state.nickname_input, "ana");
    EXPECT_EQ(state.editing_network, "Libera");
    EXPECT_EQ(state.server_form, server_form_from_network(state.config->config.networks[1]));

    update(state, M::NetworkSelected{"libera"});
    EXPECT_EQ(state.selected_network, "libera");
    EXPECT_EQ(state.nickname_input, "ana");
    EXPECT_FALSE(state.editing_network.has_value());
    EXPECT_EQ(state.server_form, default_server_form());

    update(state, M::NicknameChanged{"bob"});
    EXPECT_EQ(state.nickname_input, "bob");
}

TEST_F(InterfaceActions, TopBarIgnoresEditsWhileConnected) {
    AppState state = with_networks();
    state.selected_network = "Nimbrel";
    state.nickname_input = "VelorinUser";
    auto [command_sender, command_receiver] = make_channel<client::SessionCommand>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    state.session = SessionHandle{std::move(command_sender), std::move(event_receiver)};
    const ServerForm form = state.server_form;

    update(state, M::NetworkSelected{"Libera"});
    update(state, M::NicknameChanged{"other"});

    EXPECT_EQ(state.selected_network, "Nimbrel");
    EXPECT_EQ(state.nickname_input, "VelorinUser");
    EXPECT_EQ(state.server_form, form);
}

TEST_F(InterfaceActions, OpeningTheEditorDropsUnsavedEdits) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    update(state, M::FormHostChanged{"edited.example"});
    update(state, M::FormPortChanged{"7000"});
    update(state, M::FormTransportSelected{config::TransportKind::SecureWebSocket});
    EXPECT_EQ(state.server_form.host, "edited.example");
    EXPECT_EQ(state.server_form.transport, config::TransportKind::SecureWebSocket);

    update(state, M::OpenServerEditor{});
    EXPECT_TRUE(state.server_editor_open);
    EXPECT_EQ(state.server_form, server_form_from_network(state.config->config.networks[1]));
    update(state, M::CloseServerEditor{});
    EXPECT_FALSE(state.server_editor_open);
}

TEST_F(InterfaceActions, NewNetworkStartsFromTheDefaultForm) {
    AppState state = with_networks();
    state.editing_network = "Libera";
    state.ui.language = Language::English;

    update(state, M::NewNetwork{});
    ServerForm expected = default_server_form();
    expected.name = std::string(translate(Language::English, TextKey::NewNetwork));
    EXPECT_EQ(state.server_form, expected);
    EXPECT_FALSE(state.editing_network.has_value());

    state.nickname_input = " ana ";
    update(state, M::NewNetwork{});
    expected.nickname = " ana ";
    expected.username = " ana ";
    EXPECT_EQ(state.server_form, expected);
    EXPECT_FALSE(state.server_editor_open);
}

TEST_F(InterfaceActions, ValidateLogsTheOutcomeOnly) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    update(state, M::OpenServerEditor{});
    const auto before = state.config->config;

    update(state, M::FormPortChanged{" +6698 "});
    update(state, M::ValidateForm{});
    update(state, M::FormNicknameChanged{"a b"});
    update(state, M::ValidateForm{});

    EXPECT_EQ(state.tech_log, (std::vector<std::string>{"perfil válido: Libera (irc.libera.example:6698)",
                                                         "perfil inválido: nick no puede contener espacios"}));
    EXPECT_EQ(state.config->config, before);
    EXPECT_FALSE(std::filesystem::exists("velorinirc.toml"));
}

TEST_F(InterfaceActions, ApplyTakesTheFormIntoMemoryOnly) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    update(state, M::OpenServerEditor{});
    update(state, M::FormRealnameChanged{"Ana"});
    update(state, M::FormAutoJoinChanged{"a, #b"});

    update(state, M::ApplyForm{});

    const config::NetworkConfig& applied = state.config->config.networks[1];
    EXPECT_EQ(applied.identity.realname, "Ana");
    EXPECT_EQ(applied.auto_join, (std::vector<std::string>{"#a", "#b"}));
    // The edited network keeps its first server's password, capabilities, and loses the rest.
    EXPECT_EQ(applied.servers.size(), 1u);
    EXPECT_EQ(applied.servers.front().password, "secret");
    EXPECT_EQ(applied.preferred_capabilities, std::vector<std::string>{"server-time"});
    EXPECT_TRUE(applied.identity.alternate_nicknames.empty());
    EXPECT_EQ(state.config->config.active_network, "Libera");
    EXPECT_EQ(state.server_form, server_form_from_network(applied));
    EXPECT_TRUE(state.server_editor_open);
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"red aplicada: Libera"});
    EXPECT_FALSE(std::filesystem::exists("velorinirc.toml"));
}

TEST_F(InterfaceActions, AnInvalidFormChangesNothing) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    state.ui.language = Language::English;
    update(state, M::OpenServerEditor{});
    update(state, M::FormPortChanged{"0"});
    const auto before = state.config->config;
    const ServerForm form = state.server_form;

    update(state, M::ApplyForm{});
    update(state, M::SaveForm{});

    EXPECT_EQ(state.config->config, before);
    EXPECT_EQ(state.server_form, form);
    EXPECT_TRUE(state.server_editor_open);
    const std::string message = "invalid port: use a number between 1 and 65535";
    EXPECT_EQ(state.tech_log, (std::vector<std::string>{message, message}));
}

TEST_F(InterfaceActions, SavingARenamedNetworkReplacesItAndWritesTheFile) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    update(state, M::OpenServerEditor{});
    update(state, M::FormNameChanged{" Libera Chat "});
    update(state, M::FormNicknameChanged{"ana2"});

    update(state, M::SaveForm{});

    const auto& networks = state.config->config.networks;
    ASSERT_EQ(networks.size(), 2u);
    EXPECT_EQ(networks[0].name, "Nimbrel");
    EXPECT_EQ(networks[1].name, "Libera Chat");
    EXPECT_EQ(state.config->config.active_network, "Libera Chat");
    EXPECT_EQ(state.selected_network, "Libera Chat");
    EXPECT_EQ(state.editing_network, "Libera Chat");
    EXPECT_EQ(state.nickname_input, "ana2");
    EXPECT_FALSE(state.server_editor_open);
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"red guardada: Libera Chat"});
    auto loaded = config::load_config_file("velorinirc.toml");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, state.config->config);
}

TEST_F(InterfaceActions, SavingANewNetworkAppendsIt) {
    AppState state = with_networks();
    update(state, M::NewNetwork{});
    update(state, M::FormHostChanged{"irc.new.example"});

    update(state, M::SaveForm{});

    const auto& networks = state.config->config.networks;
    ASSERT_EQ(networks.size(), 3u);
    EXPECT_EQ(networks[2].name, "Nueva red");
    EXPECT_TRUE(networks[2].preferred_capabilities.empty());
    EXPECT_EQ(state.selected_network, "Nueva red");
}

TEST_F(InterfaceActions, AFailedSaveKeepsTheChangeInMemoryOnly) {
    AppState state = with_networks();
    state.config->path = dir() / "missing-folder" / "velorinirc.toml";
    state.selected_network = "Libera";
    update(state, M::OpenServerEditor{});
    update(state, M::FormNameChanged{"Renamed"});
    update(state, M::FormNicknameChanged{"ana2"});
    const ServerForm form = state.server_form;

    update(state, M::SaveForm{});

    EXPECT_EQ(state.config->config.networks[1].name, "Renamed");
    EXPECT_EQ(state.config->config.active_network, "Renamed");
    EXPECT_EQ(state.selected_network, "Libera");
    EXPECT_EQ(state.editing_network, "Libera");
    EXPECT_TRUE(state.nickname_input.empty());
    EXPECT_EQ(state.server_form, form);
    EXPECT_TRUE(state.server_editor_open);
    ASSERT_EQ(state.tech_log.size(), 1u);
    EXPECT_EQ(state.tech_log[0], "no se pudo guardar configuración: io error: No such file or directory");
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::ConfigNotSaved);
    EXPECT_EQ(state.notices[0].detail, "io error: No such file or directory");

    // Applying writes nothing and leaves it; the next save that succeeds takes it away.
    update(state, M::ApplyForm{});
    EXPECT_EQ(state.notices.size(), 1u);
    state.config->path = "velorinirc.toml";
    update(state, M::SaveForm{});
    EXPECT_TRUE(state.notices.empty());
    EXPECT_FALSE(state.server_editor_open);
}

TEST_F(InterfaceActions, CommittingWithoutConfigurationIsLogged) {
    AppState state;
    update(state, M::ApplyForm{});
    update(state, M::SaveForm{});
    EXPECT_EQ(state.tech_log,
              (std::vector<std::string>{"configuración no disponible", "configuración no disponible"}));
}

}  // namespace
}  // namespace velorin::gui
