// What the server answers, read from the real window: against a real
// InspIRCd with a second user, a message to a missing nick and to a channel
// the user is not in, a kick without rights, an unknown command and three
// refused joins; against a scripted server, its own notices, a message to a
// channel's operators and the echo of the user's own lines taken back. With
// VELORIN_E2E_SHOTS naming a folder, both run in English and Spanish and leave
// a picture of each step there.

#include "client_window.hpp"

#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/isolated.hpp"
#include "support/scripted_servers.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/text.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace velorin::e2e {
namespace {

using gui::TextKey;

struct Look {
    const char* name;
    gui::Language language;
};

std::vector<Look> looks() {
    std::vector<Look> out = {{"en", gui::Language::English}};
    if (std::getenv("VELORIN_E2E_SHOTS")) out.push_back({"es", gui::Language::Spanish});
    return out;
}

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

// The texts as a person reads them, without the isolates around names.
std::vector<std::string> plain_texts(ClientWindow& client) {
    std::vector<std::string> out;
    for (const QString& text : client.texts()) out.push_back(test::without_isolates(text.toStdString()));
    return out;
}

// Whether some shown text starts with `start` (the server's own words may follow).
bool shows_start(ClientWindow& client, const std::string& start) {
    const std::vector<std::string> texts = plain_texts(client);
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
}

// The template's words before the slot, with the others filled.
std::string template_start(gui::Language language, TextKey key, std::string_view slot, std::string_view name,
                           std::string_view value) {
    std::string text(gui::translate(language, key));
    text = text.substr(0, text.find(slot));
    const std::string pattern = "{" + std::string(name) + "}";
    if (const auto at = text.find(pattern); at != std::string::npos) text.replace(at, pattern.size(), value);
    return text;
}

void shoot(ClientWindow& client, const Look& look, const char* step) {
    const char* shots = std::getenv("VELORIN_E2E_SHOTS");
    if (!shots) return;
    QTest::qWait(300);
    const QString path = QString::fromUtf8(shots) + "/" + step + "_" + look.name + ".png";
    EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
}

gui::StoredUiSettings settings_in(gui::Language language) {
    gui::StoredUiSettings settings = ClientWindow::english_settings();
    settings.ui.language = language;
    return settings;
}

class AnswersThroughTheWindow : public ::testing::Test {
protected:
    void SetUp() override { test::trust_test_ca(); }
};

TEST_F(AnswersThroughTheWindow, TellsEachErrorInTheBufferItConcernsAndEndsRefusedJoinsWithTheReason) {
    test::InspircdServer server;
    if (auto failure = server.start()) GTEST_FAIL() << *failure;
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        const auto words = [&](TextKey key) { return ui::qt::to_qstring(std::string(gui::translate(look.language, key))); };
        test::IrcTestClient watcher(server.plain_port());
        ASSERT_TRUE(watcher.register_as(std::string("Watcher") + look.name));
        // Channels the user may not write to or join: no outside messages, a key, invitations only, full.
        for (const char* line : {"JOIN #demo", "JOIN #room-001", "JOIN #keyed", "MODE #keyed +k sesame", "JOIN #closed",
                                 "MODE #closed +i", "JOIN #full", "MODE #full +l 1"}) {
            ASSERT_TRUE(watcher.send_line(line));
        }
        ASSERT_TRUE(watcher.read_until("MODE #full"));

        ClientWindow client(test::demo_app_config(server.tls_port(), server.wss_port()), settings_in(look.language));
        ASSERT_TRUE(client.press(words(TextKey::Connect)));
        ASSERT_TRUE(wait_until(
            [&] {
                const QStringList row = client.button_texts("#demo");
                return row.contains("2") && !row.contains(words(TextKey::Joining));
            },
            30s))
            << joined(client.texts());

        // A missing nick: told in the conversation with it, which the user is in.
        ASSERT_TRUE(client.say("/msg ghost hello?"));
        ASSERT_TRUE(wait_until([&] { return shows_start(client, "ghost: No such nick"); }, 10s))
            << joined(client.texts());
        EXPECT_EQ(client.state().active_buffer, gui::BufferKey::private_chat("ghost"));
        shoot(client, look, "answers_nick");

        // Back in #demo: a channel the user is not in opens no conversation named after it.
        ASSERT_TRUE(client.press("#demo"));
        ASSERT_TRUE(client.say("/msg #room-001 hello?"));
        ASSERT_TRUE(wait_until([&] { return shows_start(client, "#room-001: "); }, 10s)) << joined(client.texts());
        EXPECT_EQ(client.button("#room-001"), nullptr);
        EXPECT_EQ(client.state().active_buffer, gui::BufferKey::channel("#demo"));

        // A kick without rights, and an unknown command, where the user is.
        ASSERT_TRUE(client.say(QString::fromStdString("/kick Watcher") + look.name));
        ASSERT_TRUE(wait_until([&] { return shows_start(client, "#demo: "); }, 10s)) << joined(client.texts());
        ASSERT_TRUE(client.say("/raw FROBNICATE now"));
        ASSERT_TRUE(wait_until([&] { return shows_start(client, "FROBNICATE: Unknown command"); }, 10s))
            << joined(client.texts());
        shoot(client, look, "answers_errors");

        // Three refused joins: each ends its joining state and says why, in the user's language.
        for (const char* channel : {"#keyed", "#closed", "#full"}) {
            SCOPED_TRACE(channel);
            ASSERT_TRUE(client.say(QString("/join ") + channel));
            const std::string why = template_start(look.language, TextKey::CannotJoin, "{reason}", "channel", channel);
            ASSERT_TRUE(wait_until([&] { return shows_start(client, why); }, 10s)) << joined(client.texts());
            EXPECT_EQ(client.button(channel), nullptr) << joined(client.texts());
        }
        EXPECT_TRUE(client.state().snapshot.channels.size() == 1) << "only #demo is known";
        EXPECT_TRUE(client.state().buffers.consistent());
        shoot(client, look, "answers_refused");
        client.close();
        if (HasFatalFailure()) return;
    }
}

// A server that registers the client with echo-message, joins it to #demo,
// then says its own notice, relays a line to the channel's operators and
// takes echo-message back; it ends when the client's next line arrives.
void scripted_story(test::TlsPeer& peer, std::string& typed) {
    const auto send = [&](std::string_view line) { return peer.send(std::string(line) + "\r\n"); };
    if (!peer.read_until("USER ", 10s) || !peer.read_until("\r\n", 5s)) return;
    send(":irc.scripted CAP * LS :echo-message");
    if (!peer.read_until("CAP REQ", 5s) || !peer.read_until("\r\n", 5s)) return;
    send(":irc.scripted CAP DemoUser ACK :echo-message");
    if (!peer.read_until("CAP END\r\n", 5s)) return;
    send(":irc.scripted 001 DemoUser :Welcome to the scripted network");
    send(":irc.scripted 005 DemoUser PREFIX=(ov)@+ STATUSMSG=@+ :are supported by this server");
    if (!peer.read_until("JOIN #demo\r\n", 10s)) return;
    send(":DemoUser!demo@localhost JOIN #demo");
    send(":irc.scripted 353 DemoUser = #demo :DemoUser @bob");
    send(":irc.scripted 366 DemoUser #demo :End of /NAMES list.");
    // Let the window show #demo first.
    std::this_thread::sleep_for(700ms);
    send(":irc.scripted NOTICE DemoUser :*** Maintenance at noon: expect a short outage");
    send(":bob!bob@localhost PRIVMSG @#demo :ops only: deploy at five");
    send(":irc.scripted CAP DemoUser DEL :echo-message");
    if (auto line = peer.read_until("PRIVMSG #demo", 20s)) {
        if (auto rest = peer.read_until("\r\n", 5s)) typed = *rest;
    }
    (void)peer.read_until("QUIT", 10s);
}

TEST_F(AnswersThroughTheWindow, TellsServerNoticesStatusMessagesAndOwnLinesOnceTheEchoStops) {
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        std::string typed;
        test::ScriptedTlsServer server(test::test_certificates().server,
                                       [&](test::TlsPeer& peer) { scripted_story(peer, typed); });
        ClientWindow client(test::demo_app_config(server.port(), server.port()), settings_in(look.language));
        ASSERT_TRUE(client.press(ui::qt::to_qstring(std::string(gui::translate(look.language, TextKey::Connect)))));

        ASSERT_TRUE(wait_until([&] { return shows_start(client, "ops only: deploy at five"); }, 20s))
            << joined(client.texts());
        // The server's notice is a notice line where the user is, and opens no conversation.
        EXPECT_TRUE(shows_start(client, "-irc.scripted- *** Maintenance at noon")) << joined(client.texts());
        EXPECT_EQ(client.button("irc.scripted"), nullptr);
        // The line to the channel's operators is the channel's, not a conversation with bob.
        EXPECT_EQ(client.button("bob"), nullptr);
        EXPECT_EQ(client.state().active_buffer, gui::BufferKey::channel("#demo"));

        // echo-message was taken back: the user's own line shows without the server's echo.
        const auto capability_taken_back = [&] {
            const auto& log = client.state().tech_log;
            return std::any_of(log.begin(), log.end(),
                               [](const std::string& line) { return line.find("CAP DemoUser DEL") != std::string::npos; });
        };
        ASSERT_TRUE(wait_until(capability_taken_back, 5s));
        EXPECT_EQ(client.state().link_state, gui::LinkState::Connected);
        ASSERT_TRUE(client.say("still here"));
        ASSERT_TRUE(wait_until([&] { return client.shows("still here"); }, 10s)) << joined(client.texts());
        shoot(client, look, "answers_notices");
        client.close();
        server.join();
        EXPECT_NE(typed.find("still here"), std::string::npos) << typed;
    }
}

}  // namespace
}  // namespace velorin::e2e
