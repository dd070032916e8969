/*
 * Drives update with interface messages and checks both the resulting AppState and the effects it
 * returns. The InterfaceActions fixture passes each message through update and appends every
 * returned Effect, so a test can look back over all the saves it caused. Saves of the settings
 * file are parsed back with parse_ui_settings and compared with stored_of the state. Saves are
 * numbered per file from 1, and a Tick carrying a FileSaved result for a serial settles that save,
 * adding or clearing a notice, so a result has to come after the save it answers. Network editing
 * tests start from with_networks, which holds a configuration store in memory.
 */
#include "bin/gui/update.hpp"

#include "app_test_support.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/settings.hpp"
#include "config/store.hpp"

#include <gtest/gtest.h>


namespace velorin::gui {
namespace {

using namespace testing;
using M = UiMessage;

// Picks out exactly the three parts of AppState that the settings file holds, so a state and a
// parsed save compare with one equality.
StoredUiSettings stored_of(const AppState& state) {
    return StoredUiSettings{state.theme_mode, state.log_panel_open, state.ui};
}


// One row of the table: a message and how it should change default settings. The expected value
// starts as a default StoredUiSettings and the row runs on a default AppState, so each row also
// pins the defaults. For example, chat font up gives 14 and down gives 12, which with one-step
// moves means a default of 13; the ui font likewise starts at 12.
struct SettingCase {
    const char* name;
    UiMessage message;
    // Sets only the fields the message changes on a default-constructed value; every other field
    // must stay at its default in the state.
    void (*expect)(StoredUiSettings&);
};

// Each persisted setting the interface can change, one message per row; the log panel row sets
// log_open, the StoredUiSettings field that stored_of fills from log_panel_open.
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

// update's effects, collected as the runtime would receive them.
class InterfaceActions : public ::testing::Test {
protected:
    // Appends rather than replaces, so effects from several messages in one test accumulate; loops
    // that start a fresh state have to clear effects themselves.
    void run(AppState& state, UiMessage message) {
        for (Effect& effect : update(state, std::move(message))) effects.push_back(std::move(effect));
    }

    // The newest settings save asked for.
    std::optional<Effect::SaveFile> last_save(SavedFile file) const {
        // Scans the saves in order and keeps the last match for the file, so with two settings
        // saves the second, numbered 2, wins.
        std::optional<Effect::SaveFile> last;
        for (const Effect::SaveFile& save : saves_of(effects)) {
            if (save.file == file) last = save;
        }
        return last;
    }

    // Gives nullopt when no settings save was asked. Bytes that fail to parse record a failure
    // here and also give nullopt, which then differs from any expected settings.
    std::optional<StoredUiSettings> saved_settings() const {
        const auto save = last_save(SavedFile::Settings);
        if (!save) return std::nullopt;
        auto parsed = parse_ui_settings(save->bytes, "saved");
        EXPECT_TRUE(parsed.has_value());
        return parsed ? std::optional(*parsed) : std::nullopt;
    }

    // Every effect returned since the last clear, in the order update returned them.
    Effects effects;
};

// Each row starts from a fresh state, so each change must produce exactly one save numbered 1.
// That save stays pending because no FileSaved result is fed back, and nothing is logged.
TEST_F(InterfaceActions, EverySettingChangeIsAppliedAndWritten) {
    for (const auto& c : setting_cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives across rows, so saves from earlier rows are dropped here; without
        // this, the size check would count them.
        effects.clear();
        AppState state;
        StoredUiSettings expected;
        c.expect(expected);

        run(state, c.message);

        EXPECT_EQ(stored_of(state), expected);
        // One save of the whole file, numbered, to where the settings live.
        ASSERT_EQ(saves_of(effects).size(), 1u);
        EXPECT_EQ(saves_of(effects)[0].path, ui_settings_path);
        // Serial 1 because the counter belongs to this row's fresh AppState.
        EXPECT_EQ(saves_of(effects)[0].serial, 1u);
        EXPECT_EQ(saved_settings(), expected);
        EXPECT_TRUE(state.settings_saves.pending());
        EXPECT_TRUE(state.tech_log.empty());
    }
}

// Two changes in a row give serials 1 and 2, both aimed at settings_file instead of the default
// path.
TEST_F(InterfaceActions, ChangesGoToTheFileTheSettingsWereReadFromNumberedInTurn) {
    AppState state;
    state.settings_file = "elsewhere/ui.toml";
    run(state, M::ToggleTheme{});
    run(state, M::ToggleTimestamps{});
    const std::vector<Effect::SaveFile> saves = saves_of(effects);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1].path, "elsewhere/ui.toml");
    EXPECT_EQ(saves[1].serial, 2u);
    // Each save carries the whole file: the second one holds the theme change from the first as
    // well as the timestamps change.
    EXPECT_EQ(saved_settings(), stored_of(state));
}

// Panel, dialog and filter state is not part of StoredUiSettings, so none of these messages
// returns any effect; toggling the channel list twice brings it back to closed.
TEST_F(InterfaceActions, PanelsDialogsAndFilterWriteNothing) {
    AppState state;
    run(state, M::ToggleChannelList{});
    EXPECT_TRUE(state.channel_list_open);
    run(state, M::ChannelFilterChanged{"lin"});
    EXPECT_EQ(state.channel_filter, "lin");
    run(state, M::OpenSettings{});
    run(state, M::OpenAbout{});
    EXPECT_TRUE(state.settings_open);
    EXPECT_TRUE(state.about_open);
    run(state, M::CloseSettings{});
    run(state, M::CloseAbout{});
    EXPECT_FALSE(state.settings_open);
    EXPECT_FALSE(state.about_open);
    run(state, M::ToggleChannelList{});
    EXPECT_FALSE(state.channel_list_open);
    EXPECT_TRUE(effects.empty());
}

// The steppers' range is the one the settings file is read with, so what they
// reach always loads again.
TEST_F(InterfaceActions, TextSizesStayWithinTheSteppersRange) {
    constexpr FontSizeRange chat = chat_font_sizes;
    constexpr FontSizeRange ui = ui_font_sizes;
    // chat chooses which of the two size fields the row starts from and checks afterwards.
    struct SizeCase {
        UiMessage message;
        bool chat;
        std::uint32_t from;
        std::uint32_t to;
    };
    // Rows cover one step inside the range, staying put at each end, and values outside it. A
    // value out of range goes to the nearest end whichever way the step points: 1000000 decreased
    // becomes ui.max, not ui.max minus one, and 0 increased becomes ui.min.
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
        // The trace names the starting size and the field, since several rows share one message.
        SCOPED_TRACE(std::to_string(c.from) + (c.chat ? " chat" : " ui"));
        AppState state;
        (c.chat ? state.ui.chat_font_size : state.ui.ui_font_size) = c.from;
        run(state, c.message);
        EXPECT_EQ(c.chat ? state.ui.chat_font_size : state.ui.ui_font_size, c.to);
        // The newest settings save must parse back to the clamped state.
        EXPECT_EQ(saved_settings(), stored_of(state));
    }
}

// Walks the coupling between show_log and log_panel_open. Hiding the log closes its panel, and
// showing it again leaves the panel closed. Opening the panel while the log is hidden, as in the
// last two steps, turns show_log back on.
TEST_F(InterfaceActions, HidingTheLogCollapsesItsPanelAndExpandingShowsIt) {
    AppState state;
    run(state, M::ToggleLogPanel{});
    EXPECT_TRUE(state.log_panel_open);

    run(state, M::ToggleShowLog{});
    EXPECT_FALSE(state.ui.show_log);
    EXPECT_FALSE(state.log_panel_open);

    run(state, M::ToggleShowLog{});
    EXPECT_TRUE(state.ui.show_log);
    EXPECT_FALSE(state.log_panel_open);

    run(state, M::ToggleShowLog{});
    run(state, M::ToggleLogPanel{});
    EXPECT_TRUE(state.ui.show_log);
    EXPECT_TRUE(state.log_panel_open);
    EXPECT_EQ(saved_settings(), stored_of(state));
}

// Two settings saves, serials 1 and 2, are asked before any result comes back.
TEST_F(InterfaceActions, AFailedSettingsWriteIsLoggedShownAndTheChangeKept) {
    AppState state;
    run(state, M::ToggleTheme{});
    run(state, M::ToggleTimestamps{});
    EXPECT_TRUE(state.tech_log.empty());

    // The first save failed; the second is still under way.
    run(state, M::Tick{{}, {FileSaved{SavedFile::Settings, 1, "Is a directory, not a regular file"}}});
    // The Tick's second list carries file results; serial 1 failed with the given reason, yet the
    // changed theme stays in memory.
    EXPECT_EQ(state.theme_mode, ThemeMode::Light);
    // The failure is logged once, with the file name and the reason after it.
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"no se pudo escribir velorinirc-ui.toml: Is a directory, not a "
                                                       "regular file"});
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::SettingsNotSaved);
    EXPECT_EQ(state.notices[0].detail, "Is a directory, not a regular file");
    // Still pending because serial 2 has not answered yet.
    EXPECT_TRUE(state.settings_saves.pending());

    // The first that is written takes the notice away.
    run(state, M::Tick{{}, {FileSaved{SavedFile::Settings, 2, std::nullopt}}});
    // A success for serial 2 clears the settings notice and leaves nothing pending; the earlier
    // log line stays and no new one is added.
    EXPECT_TRUE(state.notices.empty());
    EXPECT_FALSE(state.settings_saves.pending());
    EXPECT_EQ(state.tech_log.size(), 1u);
}

// A store of two networks whose file lies in the test folder.
AppState with_networks() {
    // Adds a second network copied from the default one, with its own name, host, nickname and
    // alternates. The server is duplicated before the password is set, so only the first of its
    // two servers has one. The password, the second server, the capabilities and the alternates
    // are what the editor form does not show. The first network keeps the default configuration's
    // values.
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

// Choosing a network by its exact name copies its nickname over what was typed and loads its form
// for editing.
TEST_F(InterfaceActions, PickingANetworkFillsTheNicknameAndTheForm) {
    AppState state = with_networks();
    state.nickname_input = "typed";

    run(state, M::NetworkSelected{"Libera"});
    EXPECT_EQ(state.selected_network, "Libera");
    EXPECT_EQ(state.nickname_input, "ana");
    EXPECT_EQ(state.editing_network, "Libera");
    EXPECT_EQ(state.server_form, server_form_from_network(state.config->config.networks[1]));

    // Names match by exact spelling here, so lowercase finds no network. Editing stops and the
    // form resets to default, while the selection takes the typed name and the nickname keeps its
    // last value.
    run(state, M::NetworkSelected{"libera"});
    EXPECT_EQ(state.selected_network, "libera");
    EXPECT_EQ(state.nickname_input, "ana");
    EXPECT_FALSE(state.editing_network.has_value());
    EXPECT_EQ(state.server_form, default_server_form());

    run(state, M::NicknameChanged{"bob"});
    EXPECT_EQ(state.nickname_input, "bob");
}

// With worker_running set, network selection and nickname edits are ignored and the form stays as
// it was.
TEST_F(InterfaceActions, TopBarIgnoresEditsWhileConnected) {
    AppState state = with_networks();
    state.selected_network = "Nimbrel";
    state.nickname_input = "VelorinUser";
    state.worker_running = true;
    const ServerForm form = state.server_form;

    run(state, M::NetworkSelected{"Libera"});
    run(state, M::NicknameChanged{"other"});

    EXPECT_EQ(state.selected_network, "Nimbrel");
    EXPECT_EQ(state.nickname_input, "VelorinUser");
    EXPECT_EQ(state.server_form, form);
}

// Form edits change only server_form; opening the editor reloads the form from the selected
// network and drops them.
TEST_F(InterfaceActions, OpeningTheEditorDropsUnsavedEdits) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    run(state, M::FormHostChanged{"edited.example"});
    run(state, M::FormPortChanged{"7000"});
    run(state, M::FormTransportSelected{config::TransportKind::SecureWebSocket});
    EXPECT_EQ(state.server_form.host, "edited.example");
    EXPECT_EQ(state.server_form.transport, config::TransportKind::SecureWebSocket);

    run(state, M::OpenServerEditor{});
    EXPECT_TRUE(state.server_editor_open);
    EXPECT_EQ(state.server_form, server_form_from_network(state.config->config.networks[1]));
    run(state, M::CloseServerEditor{});
    EXPECT_FALSE(state.server_editor_open);
}

// NewNetwork starts from the default form, named in the interface language, and stops editing any
// stored network.
TEST_F(InterfaceActions, NewNetworkStartsFromTheDefaultForm) {
    AppState state = with_networks();
    state.editing_network = "Libera";
    state.ui.language = Language::English;

    run(state, M::NewNetwork{});
    ServerForm expected = default_server_form();
    expected.name = std::string(translate(Language::English, TextKey::NewNetwork));
    EXPECT_EQ(state.server_form, expected);
    EXPECT_FALSE(state.editing_network.has_value());

    // The typed nickname, spaces included, fills both nickname and username of the new form;
    // NewNetwork does not open the editor.
    state.nickname_input = " ana ";
    run(state, M::NewNetwork{});
    expected.nickname = " ana ";
    expected.username = " ana ";
    EXPECT_EQ(state.server_form, expected);
    EXPECT_FALSE(state.server_editor_open);
}

// Validation only logs. A port written with spaces and a plus sign is read as 6698, and a nickname
// with a space is refused. Neither outcome changes the configuration or returns effects.
TEST_F(InterfaceActions, ValidateLogsTheOutcomeOnly) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    run(state, M::OpenServerEditor{});
    const auto before = state.config->config;

    run(state, M::FormPortChanged{" +6698 "});
    run(state, M::ValidateForm{});
    run(state, M::FormNicknameChanged{"a b"});
    run(state, M::ValidateForm{});

    EXPECT_EQ(state.tech_log, (std::vector<std::string>{"perfil válido: Libera (irc.libera.example:6698)",
                                                         "perfil inválido: nick no puede contener espacios"}));
    EXPECT_EQ(state.config->config, before);
    EXPECT_TRUE(effects.empty());
}

// Apply merges the form into the stored network in memory without writing any file.
TEST_F(InterfaceActions, ApplyTakesTheFormIntoMemoryOnly) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    run(state, M::OpenServerEditor{});
    run(state, M::FormRealnameChanged{"Ana"});
    run(state, M::FormAutoJoinChanged{"a, #b"});

    run(state, M::ApplyForm{});

    const config::NetworkConfig& applied = state.config->config.networks[1];
    EXPECT_EQ(applied.identity.realname, "Ana");
    // Auto-join entries are trimmed, and a bare name gains a leading #.
    EXPECT_EQ(applied.auto_join, (std::vector<std::string>{"#a", "#b"}));
    // What the form does not show stays: the servers, the password, the capabilities and the alternates.
    EXPECT_EQ(applied.servers.size(), 2u);
    EXPECT_EQ(applied.servers.front().password, "secret");
    EXPECT_EQ(applied.preferred_capabilities, std::vector<std::string>{"server-time"});
    EXPECT_EQ(applied.identity.alternate_nicknames, (std::vector<std::string>{"ana_", "ana__"}));
    EXPECT_EQ(state.config->config.active_network, "Libera");
    // After applying, the form is rebuilt from the network it was merged into, and the editor
    // stays open.
    EXPECT_EQ(state.server_form, server_form_from_network(applied));
    EXPECT_TRUE(state.server_editor_open);
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"red aplicada: Libera"});
    EXPECT_TRUE(effects.empty());
}

// Port 0 is out of range, so both apply and save refuse. Each logs the same message in the
// interface language, the configuration and form stay untouched, and no effects are returned.
TEST_F(InterfaceActions, AnInvalidFormChangesNothing) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    state.ui.language = Language::English;
    run(state, M::OpenServerEditor{});
    run(state, M::FormPortChanged{"0"});
    const auto before = state.config->config;
    const ServerForm form = state.server_form;

    run(state, M::ApplyForm{});
    run(state, M::SaveForm{});

    EXPECT_EQ(state.config->config, before);
    EXPECT_EQ(state.server_form, form);
    EXPECT_TRUE(state.server_editor_open);
    const std::string message = "invalid port: use a number between 1 and 65535";
    EXPECT_EQ(state.tech_log, (std::vector<std::string>{message, message}));
    EXPECT_TRUE(effects.empty());
}

// Saving a renamed network replaces it in place at index 1 with the trimmed name, and every
// reference to the network follows the new name.
TEST_F(InterfaceActions, SavingARenamedNetworkReplacesItAndWritesTheFile) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    run(state, M::OpenServerEditor{});
    run(state, M::FormNameChanged{" Libera Chat "});
    run(state, M::FormNicknameChanged{"ana2"});

    run(state, M::SaveForm{});

    const auto& networks = state.config->config.networks;
    ASSERT_EQ(networks.size(), 2u);
    EXPECT_EQ(networks[0].name, "Nimbrel");
    EXPECT_EQ(networks[1].name, "Libera Chat");
    EXPECT_EQ(state.config->config.active_network, "Libera Chat");
    EXPECT_EQ(state.selected_network, "Libera Chat");
    EXPECT_EQ(state.editing_network, "Libera Chat");
    // The form's nickname becomes the top bar nickname, and saving closes the editor.
    EXPECT_EQ(state.nickname_input, "ana2");
    EXPECT_FALSE(state.server_editor_open);
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"red guardada: Libera Chat"});
    const auto save = last_save(SavedFile::Config);
    ASSERT_TRUE(save.has_value());
    EXPECT_EQ(save->path, "velorinirc.toml");
    // The bytes are the text of the whole configuration after the change, written to the store's
    // own path. The save stays pending until a FileSaved result arrives.
    EXPECT_EQ(save->bytes, config::config_file_text(state.config->config).value());
    EXPECT_TRUE(state.config_saves.pending());
}

// A form with no stored network behind it is appended as a third network. It takes the name
// NewNetwork gives in the default language, and the default network's capabilities, since the form
// does not carry them.
TEST_F(InterfaceActions, SavingANewNetworkAppendsIt) {
    AppState state = with_networks();
    run(state, M::NewNetwork{});
    run(state, M::FormHostChanged{"irc.new.example"});

    run(state, M::SaveForm{});

    const auto& networks = state.config->config.networks;
    ASSERT_EQ(networks.size(), 3u);
    EXPECT_EQ(networks[2].name, "Nueva red");
    EXPECT_EQ(networks[2].preferred_capabilities, config::default_network_config("x").preferred_capabilities);
    EXPECT_EQ(state.selected_network, "Nueva red");
}

// A failed config save keeps the renamed network in memory, logs the reason prefixed with io
// error, and raises a ConfigNotSaved notice.
TEST_F(InterfaceActions, AFailedSaveIsLoggedAndShownUntilASaveSucceeds) {
    AppState state = with_networks();
    state.selected_network = "Libera";
    run(state, M::OpenServerEditor{});
    run(state, M::FormNameChanged{"Renamed"});
    run(state, M::SaveForm{});
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"red guardada: Renamed"});

    run(state, M::Tick{{}, {FileSaved{SavedFile::Config, 1, "No such file or directory"}}});
    EXPECT_EQ(state.config->config.networks[1].name, "Renamed");
    ASSERT_EQ(state.tech_log.size(), 2u);
    EXPECT_EQ(state.tech_log[1], "no se pudo guardar configuración: io error: No such file or directory");
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::ConfigNotSaved);
    EXPECT_EQ(state.notices[0].detail, "io error: No such file or directory");

    // Applying writes nothing and leaves it; the next save that succeeds takes it away.
    run(state, M::ApplyForm{});
    // Apply writes no file, so it neither clears nor adds the notice.
    EXPECT_EQ(state.notices.size(), 1u);
    run(state, M::SaveForm{});
    // asked counts both saves, the failed one and this one, so this one is serial 2.
    EXPECT_EQ(state.config_saves.asked, 2u);
    run(state, M::Tick{{}, {FileSaved{SavedFile::Config, 2, std::nullopt}}});
    // Only the success of serial 2 clears the notice.
    EXPECT_TRUE(state.notices.empty());
    EXPECT_FALSE(state.config_saves.pending());
}

// A configuration that cannot become a file is refused before anything is asked of the runtime.
TEST_F(InterfaceActions, AConfigurationThatFailsValidationIsNotSaved) {
    AppState state = with_networks();
    // With the first network's servers removed, the configuration can no longer be turned into
    // file text.
    state.config->config.networks[0].servers.clear();
    state.selected_network = "Libera";
    run(state, M::OpenServerEditor{});
    const ServerForm form = state.server_form;
    run(state, M::SaveForm{});

    // No SaveFile effect: the refusal comes before any save is asked. The editor and form stay as
    // they were, and the notice is raised at once.
    EXPECT_TRUE(effects.empty());
    EXPECT_TRUE(state.server_editor_open);
    EXPECT_EQ(state.server_form, form);
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::ConfigNotSaved);
    ASSERT_EQ(state.tech_log.size(), 1u);
    // rfind from position 0 returning 0 means the log line starts with the prefix; the conversion
    // error follows it.
    EXPECT_EQ(state.tech_log[0].rfind("no se pudo guardar configuración: ", 0), 0u) << state.tech_log[0];
}

// A default AppState has no configuration store, so both apply and save log the same
// unavailability.
TEST_F(InterfaceActions, CommittingWithoutConfigurationIsLogged) {
    AppState state;
    run(state, M::ApplyForm{});
    run(state, M::SaveForm{});
    EXPECT_EQ(state.tech_log,
              (std::vector<std::string>{"configuración no disponible", "configuración no disponible"}));
}

}  // namespace
}  // namespace velorin::gui
