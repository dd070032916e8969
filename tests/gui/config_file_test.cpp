// The server editor and Connect against the real velorinirc.toml, written by
// the program's own saver: what the form does not show stays byte for byte,
// and edits made to the file by hand while the program runs are kept.

#include "app_test_support.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/effect_runner.hpp"
#include "bin/gui/notices.hpp"
#include "config/store.hpp"
#include "config/toml_format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <variant>

namespace velorin::gui {
namespace {

using namespace std::chrono_literals;
using M = UiMessage;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string file_text(const config::AppConfig& config) { return config::serialize_app_config(config).value(); }

// Everything the editor does not show, set to something else than the defaults.
config::AppConfig stored_config() {
    config::NetworkConfig libera("Libera", config::IdentityConfig("ana", "ana", "Ana"));
    libera.identity.alternate_nicknames = {"alt1_", "alt1__"};
    libera.preferred_capabilities = {"server-time", "echo-message", "away-notify"};
    config::ServerConfig first("irc.libera.chat", 6697, config::TransportKind::TlsTcp);
    first.password = "s3cret";
    first.tls.verify_certificates = false;
    first.tls.pinned_fingerprint = "AB:CD:EF";
    first.tls.client_certificate = "ana.pem";
    first.tls.client_key = "ana.key";
    libera.servers = {first, config::ServerConfig("irc.eu.libera.chat", 7000, config::TransportKind::TlsTcp)};
    libera.auto_join = {"#velorin", "#help"};
    config::NetworkConfig other("Other", config::IdentityConfig("bo", "bo", "Bo"));
    other.servers.emplace_back("irc.other.net", 6697, config::TransportKind::SecureWebSocket);
    return config::AppConfig{"Libera", {libera, other}};
}

class ConfigFile : public testing::InTempDir {
protected:
    void start(const config::AppConfig& on_disk) {
        write_text("velorinirc.toml", file_text(on_disk));
        state = boot("velorinirc-ui.toml", "velorinirc.toml");
        ASSERT_TRUE(state.config.has_value()) << state.tech_log.back();
        state.ui.language = Language::English;
    }

    // update, then its effects, as the program runs them, and the saves' answers.
    void step(UiMessage message) {
        for (UiMessage& answer : runner_.run(update(state, std::move(message)))) step(std::move(answer));
        ASSERT_TRUE(runner_.finish_saves(5s));
        UiMessage::Tick tick = runner_.take_reports();
        if (!tick.saves.empty()) (void)update(state, std::move(tick));
    }

    // Connect as far as the file goes: its save is carried out, but no worker
    // starts (the networks here are not reachable from a test), and the
    // window is back to no connection afterwards.
    void connect_as(std::string nickname) {
        step(M::NicknameChanged{std::move(nickname)});
        Effects saves;
        for (Effect& effect : update(state, M::Connect{})) {
            if (std::holds_alternative<Effect::SaveFile>(effect.value)) saves.push_back(std::move(effect));
        }
        ASSERT_TRUE(state.worker_running);
        state.worker_running = false;
        state.link_state = LinkState::Disconnected;
        (void)runner_.run(std::move(saves));
        ASSERT_TRUE(runner_.finish_saves(5s));
        (void)update(state, runner_.take_reports());
    }

    void save_form_with(UiMessage edit) {
        step(M::OpenServerEditor{});
        step(std::move(edit));
        step(M::SaveForm{});
    }

    config::AppConfig on_disk() { return config::load_config_file("velorinirc.toml").value(); }

    EffectRunner runner_;
    AppState state;
};

TEST_F(ConfigFile, SavingTheFormKeepsWhatItDoesNotShowByteForByte) {
    const config::AppConfig stored = stored_config();
    start(stored);
    const std::string before = read_text("velorinirc.toml");

    step(M::OpenServerEditor{});
    step(M::SaveForm{});
    EXPECT_FALSE(state.server_editor_open);
    EXPECT_EQ(read_text("velorinirc.toml"), before);

    // A change of a field the form shows changes that field only.
    save_form_with(M::FormPortChanged{"6679"});
    config::AppConfig expected = stored;
    expected.networks[0].servers[0].port = 6679;
    EXPECT_EQ(read_text("velorinirc.toml"), file_text(expected));

    // Connect writes the typed nickname as nickname and user name, and nothing else.
    connect_as("ana2");
    expected.networks[0].identity.nickname = "ana2";
    expected.networks[0].identity.username = "ana2";
    EXPECT_EQ(read_text("velorinirc.toml"), file_text(expected));
}

TEST_F(ConfigFile, ANetworkMadeInTheEditorAsksForTheDefaultCapabilities) {
    start(stored_config());
    step(M::NewNetwork{});
    step(M::FormNameChanged{"Fresh"});
    step(M::SaveForm{});
    const config::AppConfig saved = on_disk();
    ASSERT_EQ(saved.networks.size(), 3u);
    EXPECT_EQ(saved.networks[2].name, "Fresh");
    EXPECT_EQ(saved.networks[2].preferred_capabilities,
              config::default_network_config("x").preferred_capabilities);
}

TEST_F(ConfigFile, AFileEditedByHandBetweenTwoSavesKeepsTheEdit) {
    start(stored_config());
    save_form_with(M::FormRealnameChanged{"Ana B"});

    // By hand, while the program runs: another alternate, another network, a comment.
    config::AppConfig edited = on_disk();
    edited.networks[0].identity.alternate_nicknames.push_back("ana_hand");
    edited.networks[0].servers[1].port = 7070;
    config::NetworkConfig added("Added", config::IdentityConfig("cy", "cy", "Cy"));
    added.servers.emplace_back("irc.added.net", 6697, config::TransportKind::TlsTcp);
    edited.networks.push_back(added);
    write_text("velorinirc.toml", "# by hand\n" + file_text(edited));

    save_form_with(M::FormAutoJoinChanged{"#velorin, #new"});
    config::AppConfig expected = edited;
    expected.networks[0].auto_join = {"#velorin", "#new"};
    EXPECT_EQ(on_disk(), expected);
    // The window now works on what the file holds.
    EXPECT_EQ(state.config->config, expected);
    EXPECT_TRUE(state.notices.empty());

    // Connect after another hand edit keeps it as well.
    config::AppConfig again = on_disk();
    again.networks[1].identity.realname = "Bo by hand";
    write_text("velorinirc.toml", file_text(again));
    connect_as("ana3");
    again.networks[0].identity.nickname = "ana3";
    again.networks[0].identity.username = "ana3";
    EXPECT_EQ(on_disk(), again);
}

TEST_F(ConfigFile, AnEditedFileThatNoLongerLoadsIsLeftAloneAndTheWindowSaysWhy) {
    start(stored_config());
    const std::string broken = "active_network = \"Libera\"\nnetworks = [\n";
    write_text("velorinirc.toml", broken);

    save_form_with(M::FormRealnameChanged{"Ana B"});
    EXPECT_EQ(read_text("velorinirc.toml"), broken);
    const std::string why = "the file was changed outside the program and no longer loads, so it was left as it is: "
                            "toml read error: TOML parse error at line 2, column 14";
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::ConfigNotSaved);
    EXPECT_TRUE(state.notices[0].detail.starts_with(why)) << state.notices[0].detail;
    const std::string shown = notice_text(Language::English, state.notices[0]);
    EXPECT_TRUE(shown.starts_with("velorinirc.toml was not saved: ")) << shown;
    EXPECT_NE(shown.find(why), std::string::npos) << shown;
    EXPECT_TRUE(state.tech_log.back().starts_with("no se pudo guardar configuración: " + why));

    // Mended by hand: the next save makes the refused edit too, on the mended file.
    config::AppConfig mended = stored_config();
    mended.networks[1].identity.realname = "Bo mended";
    write_text("velorinirc.toml", file_text(mended));
    save_form_with(M::FormAutoJoinChanged{"#velorin"});
    config::AppConfig expected = mended;
    expected.networks[0].identity.realname = "Ana B";
    expected.networks[0].auto_join = {"#velorin"};
    EXPECT_EQ(on_disk(), expected);
    EXPECT_TRUE(state.notices.empty());
}

}  // namespace
}  // namespace velorin::gui
