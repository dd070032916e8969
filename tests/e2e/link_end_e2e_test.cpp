// Why the link ended, read from the real window against a real InspIRCd: an
// operator's kill with its reason, and every nickname refused while
// connecting; and a server password refused by a scripted server. Each in
// the status bar and the chat area, in Spanish and in English. With VELORIN_E2E_SHOTS naming a folder, a picture of each is left
// there.

#include "client_window.hpp"

#include "bin/gui/notices.hpp"
#include "bin/gui/views/chat.hpp"
#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/scripted_servers.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/text.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velorin::e2e {
namespace {

using client::LineEvent;
using gui::Language;
using gui::TextKey;

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

class LinkEndThroughTheWindow : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        test::trust_test_ca();
        if (auto failure = server_.start()) GTEST_FAIL() << *failure;
    }

    Language language() const { return GetParam(); }
    QString words(TextKey key) const { return ui::qt::to_qstring(std::string(gui::translate(language(), key))); }

    gui::StoredUiSettings settings() const {
        gui::StoredUiSettings stored = ClientWindow::english_settings();
        stored.ui.language = language();
        return stored;
    }

    // What the status bar shows of the connection's notice: its first line.
    QString connection_notice_text(ClientWindow& client) const {
        const gui::Notice* notice = gui::connection_notice(client.state());
        return notice ? ui::qt::to_qstring(gui::notice_text(language(), *notice)) : QString();
    }

    void shoot(ClientWindow& client, const char* step) {
        const char* shots = std::getenv("VELORIN_E2E_SHOTS");
        if (!shots) return;
        const QString path = QString::fromUtf8(shots) + "/" + step + "_" +
                             ui::qt::to_qstring(std::string(gui::language_code(language()))) + ".png";
        EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
    }

    test::InspircdServer server_;
};

TEST_P(LinkEndThroughTheWindow, AKillIsToldWithWhoDidItAndWhy) {
    ClientWindow client(test::demo_app_config(server_.tls_port(), server_.wss_port()), settings());
    ASSERT_TRUE(client.press(words(TextKey::Connect)));
    const auto in_demo = [&] {
        const client::ChannelState* demo = client::find_channel(client.state().snapshot, "#demo");
        return demo && demo->joined;
    };
    ASSERT_TRUE(wait_until(in_demo, 30s)) << joined(client.texts());

    test::IrcTestClient oper(server_.plain_port());
    ASSERT_TRUE(oper.register_as("Oper"));
    ASSERT_TRUE(oper.send_line(std::string("OPER ") + test::InspircdServer::oper_name + " " +
                               test::InspircdServer::oper_password));
    ASSERT_TRUE(oper.read_until(" 381 "));
    ASSERT_TRUE(oper.send_line("KILL DemoUser :enough spam for today"));

    // The line in #demo, worded in the interface language around the server's.
    const auto kill_line = [&]() -> const client::MessageEntry* {
        const client::ChannelState* demo = client::find_channel(client.state().snapshot, "#demo");
        if (!demo) return nullptr;
        for (const auto& line : demo->messages) {
            if (line.event == LineEvent::Killed) return &line;
        }
        return nullptr;
    };
    ASSERT_TRUE(wait_until([&] { return kill_line() != nullptr; }, 10s)) << joined(client.texts());
    const client::MessageEntry killed = *kill_line();
    EXPECT_EQ(killed.sender, "Oper");
    EXPECT_NE(killed.text.find("enough spam for today"), std::string::npos) << killed.text;
    const QString told =
        ui::qt::to_qstring(gui::event_line_text(language(), gui::BufferKey::channel("#demo"), killed));
    EXPECT_TRUE(wait_until([&] { return client.shows(told); }, 5s)) << joined(client.texts());

    // The status bar says it too while the client waits to connect again.
    const QString notice = connection_notice_text(client);
    EXPECT_TRUE(notice.contains("enough spam for today")) << notice.toStdString();
    EXPECT_TRUE(client.shows(notice)) << joined(client.texts());
    shoot(client, "killed");

    // A kill is not a refusal: the client is back in #demo, the line kept.
    EXPECT_TRUE(wait_until([&] { return in_demo() && client.state().link_state == gui::LinkState::Connected; }, 30s))
        << joined(client.texts());
    EXPECT_TRUE(client.shows(told)) << joined(client.texts());
}

TEST_P(LinkEndThroughTheWindow, EveryNicknameRefusedStopsAndSaysHowToGoOn) {
    config::AppConfig config = test::demo_app_config(server_.tls_port(), server_.wss_port());
    // A nickname may not start with a digit, nor may any made from it.
    config.networks.front().identity.nickname = "9Demo";
    config.networks.front().identity.alternate_nicknames = {};
    ClientWindow client(config, settings());
    ASSERT_TRUE(client.press(words(TextKey::Connect)));

    // The worker ends by itself: Connect is offered again, with the reason beside it.
    const auto stopped = [&] { return !client.state().worker_running && gui::connection_notice(client.state()); };
    ASSERT_TRUE(wait_until(stopped, 30s)) << joined(client.texts());
    const gui::Notice* notice = gui::connection_notice(client.state());
    ASSERT_TRUE(notice->ending);
    EXPECT_EQ(notice->ending->text, "9Demo, 9Demo2, 9Demo3, 9Demo4");
    EXPECT_EQ(client.state().link_state, gui::LinkState::Disconnected);
    const QString text = connection_notice_text(client);
    EXPECT_TRUE(text.contains(words(TextKey::NoRetryNicknames))) << text.toStdString();
    ASSERT_TRUE(wait_until([&] { return client.shows(text) && client.button(words(TextKey::Connect)); }, 5s))
        << joined(client.texts());
    EXPECT_FALSE(client.log_has("* reconectando intento 1 en 2s"));
    shoot(client, "nicknames_refused");
}

TEST_P(LinkEndThroughTheWindow, ARefusedPasswordStopsAndSaysWhatToMend) {
    test::ScriptedTlsServer bouncer(test::test_certificates().server, [](test::TlsPeer& peer) {
        if (!peer.read_until("USER ") || !peer.read_until("\r\n")) return;
        peer.send(":bouncer.test 464 * :Password incorrect\r\n"
                  "ERROR :Closing link: (DemoUser@127.0.0.1) [Invalid password]\r\n");
        peer.close();
    });
    config::AppConfig config = test::demo_app_config(bouncer.port(), server_.wss_port());
    config.networks.front().servers.front().password = "wrong";
    ClientWindow client(config, settings());
    ASSERT_TRUE(client.press(words(TextKey::Connect)));

    const auto stopped = [&] { return !client.state().worker_running && gui::connection_notice(client.state()); };
    ASSERT_TRUE(wait_until(stopped, 30s)) << joined(client.texts());
    const gui::Notice* notice = gui::connection_notice(client.state());
    ASSERT_TRUE(notice->ending);
    EXPECT_EQ(notice->ending->cause, client::LinkEnding::Cause::PasswordRefused);
    const QString text = connection_notice_text(client);
    EXPECT_TRUE(text.contains("Password incorrect")) << text.toStdString();
    EXPECT_TRUE(text.contains(words(TextKey::NoRetryPassword))) << text.toStdString();
    ASSERT_TRUE(wait_until([&] { return client.shows(text); }, 5s)) << joined(client.texts());
    EXPECT_FALSE(client.log_has("* reconectando intento 1 en 2s"));
    shoot(client, "password_refused");
}

INSTANTIATE_TEST_SUITE_P(Languages, LinkEndThroughTheWindow, ::testing::Values(Language::Spanish, Language::English),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return info.param == Language::Spanish ? std::string("Spanish") : std::string("English");
                         });

}  // namespace
}  // namespace velorin::e2e
