// The conversation as it happened, read from the real window against a real
// InspIRCd with a second and a third user: a join between two messages, a
// topic and mode changes, the user kicked and joining again, and a server
// restart that keeps the buffers. With VELORIN_E2E_SHOTS naming a folder, the
// story runs in the dark and light looks and in Japanese, and leaves a
// picture of each step there.

#include "client_window.hpp"

#include "bin/gui/views/chat.hpp"
#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/text.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace velorin::e2e {
namespace {

using client::LineEvent;
using gui::TextKey;

struct Look {
    const char* name;
    gui::ThemeMode theme;
    gui::Language language;
};

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

class ConversationThroughTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::trust_test_ca();
        if (auto failure = server_.start()) GTEST_FAIL() << *failure;
    }

    void tell(const Look& look);

    test::InspircdServer server_;
};

void ConversationThroughTheWindow::tell(const Look& look) {
    const gui::Language language = look.language;
    const auto words = [&](TextKey key) { return ui::qt::to_qstring(std::string(gui::translate(language, key))); };
    // An event line as the window words it in #demo.
    const auto told = [&](LineEvent event, std::string actor, std::string text = {}, std::string target = {}) {
        return ui::qt::to_qstring(gui::event_line_text(
            language, gui::BufferKey::channel("#demo"),
            client::new_event_line(event, std::move(actor), std::move(text), "0", std::move(target))));
    };
    const char* shots = std::getenv("VELORIN_E2E_SHOTS");
    const auto shoot = [&](ClientWindow& client, const char* step) {
        if (!shots) return;
        QTest::qWait(300);
        const QString path = QString::fromUtf8(shots) + "/" + step + "_" + look.name + ".png";
        EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
    };

    test::IrcTestClient watcher(server_.plain_port());
    ASSERT_TRUE(watcher.register_as("Watcher"));
    ASSERT_TRUE(watcher.send_line("JOIN #demo"));
    ASSERT_TRUE(watcher.read_until(" 366 "));

    gui::StoredUiSettings settings = ClientWindow::english_settings();
    settings.theme_mode = look.theme;
    settings.ui.language = language;
    ClientWindow client(test::demo_app_config(server_.tls_port(), server_.wss_port()), settings);
    const auto joined_with = [&](const QString& channel, const QString& members) {
        const QStringList row = client.button_texts(channel);
        return row.contains(members) && !row.contains(words(TextKey::Joining));
    };
    ASSERT_TRUE(client.press(words(TextKey::Connect)));
    ASSERT_TRUE(wait_until([&] { return joined_with("#demo", "2"); }, 30s)) << joined(client.texts());

    // A join between two messages stands between them.
    ASSERT_TRUE(watcher.send_line("PRIVMSG #demo :said before carol came"));
    test::IrcTestClient carol(server_.plain_port());
    ASSERT_TRUE(carol.register_as("carol"));
    ASSERT_TRUE(carol.send_line("JOIN #demo"));
    ASSERT_TRUE(watcher.read_until(":carol!"));
    ASSERT_TRUE(watcher.send_line("PRIVMSG #demo :said after carol came"));
    ASSERT_TRUE(wait_until([&] { return client.shows("said after carol came"); }, 10s)) << joined(client.texts());
    {
        const QStringList texts = client.texts();
        const auto before = texts.indexOf("said before carol came");
        const auto join = texts.indexOf(told(LineEvent::Join, "carol"));
        const auto after = texts.indexOf("said after carol came");
        EXPECT_TRUE(before >= 0 && before < join && join < after) << joined(texts);
    }

    // A topic and mode changes by the second user are told where they happened.
    ASSERT_TRUE(watcher.send_line("TOPIC #demo :Release day"));
    ASSERT_TRUE(watcher.send_line("MODE #demo +v carol"));
    ASSERT_TRUE(watcher.send_line("MODE #demo +o DemoUser"));
    ASSERT_TRUE(watcher.send_line("MODE #demo -v carol"));
    ASSERT_TRUE(wait_until([&] { return client.shows(told(LineEvent::Mode, "Watcher", "-v carol")); }, 10s))
        << joined(client.texts());
    for (const QString& line : {told(LineEvent::Topic, "Watcher", "Release day"), told(LineEvent::Mode, "Watcher", "+v carol"),
                                told(LineEvent::Mode, "Watcher", "+o DemoUser")}) {
        EXPECT_TRUE(client.shows(line)) << line.toStdString();
    }
    shoot(client, "conversation");

    // Kicked: the channel stays with its history and the reason, not joined.
    ASSERT_TRUE(watcher.send_line("KICK #demo DemoUser :enough for today"));
    ASSERT_TRUE(wait_until([&] { return client.shows(told(LineEvent::OwnKick, "Watcher", "enough for today")); }, 10s))
        << joined(client.texts());
    EXPECT_TRUE(client.shows("said before carol came"));
    EXPECT_TRUE(client.button_texts("#demo").contains(words(TextKey::NotJoined))) << joined(client.button_texts("#demo"));
    ASSERT_NE(client.composer(), nullptr);
    EXPECT_EQ(client.composer()->line_edit()->placeholderText(), words(TextKey::NotJoinedHint));
    // Text typed there stays in the composer, unsent.
    ASSERT_TRUE(client.say("anyone there?"));
    EXPECT_EQ(client.composer()->line_edit()->text(), "anyone there?");
    shoot(client, "kicked");
    QTest::keyClick(client.composer()->line_edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(client.composer()->line_edit(), Qt::Key_Backspace);

    // Joining again from the composer works, back with the history.
    ASSERT_TRUE(client.say("/join #demo"));
    ASSERT_TRUE(wait_until([&] { return joined_with("#demo", "3"); }, 10s)) << joined(client.texts());
    EXPECT_TRUE(client.shows("said before carol came"));
    ASSERT_TRUE(client.say("back again"));
    // The refused line never went out: the next line the server relays is this one.
    auto heard = watcher.read_until("PRIVMSG #demo");
    ASSERT_TRUE(heard);
    EXPECT_NE(heard->find("back again"), std::string::npos) << *heard;

    // A channel joined by hand with its key, then the server restarts.
    ASSERT_TRUE(watcher.send_line("JOIN #side"));
    ASSERT_TRUE(watcher.send_line("MODE #side +k sesame"));
    ASSERT_TRUE(watcher.read_until("MODE #side"));
    ASSERT_TRUE(client.say("/join #side sesame"));
    ASSERT_TRUE(wait_until([&] { return joined_with("#side", "2"); }, 10s)) << joined(client.texts());
    ASSERT_TRUE(watcher.send_line("PRIVMSG #side :said before the outage"));
    ASSERT_TRUE(wait_until([&] { return client.shows("said before the outage"); }, 10s)) << joined(client.texts());

    if (auto failure = server_.restart()) GTEST_FAIL() << *failure;
    // What comes before the reason's isolate.
    const QString lost = words(TextKey::ConnectionLost).section(QStringLiteral("{reason}"), 0, 0);
    const auto shows_loss = [&] {
        const QStringList texts = client.texts();
        return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(lost); });
    };
    ASSERT_TRUE(wait_until(shows_loss, 10s)) << joined(client.texts());
    // While the client waits, the buffers stay with their history, not the welcome card.
    EXPECT_TRUE(client.shows("said before the outage"));
    EXPECT_FALSE(client.shows(words(TextKey::ReadyToConnect)));
    EXPECT_TRUE(client.button("#demo"));
    shoot(client, "reconnecting");

    // Back: both channels joined again, the history kept, the return told.
    ASSERT_TRUE(wait_until([&] { return joined_with("#side", "1") && joined_with("#demo", "1"); }, 30s))
        << joined(client.texts());
    ASSERT_TRUE(wait_until([&] { return client.shows(told(LineEvent::ConnectionBack, "")); }, 5s))
        << joined(client.texts());
    EXPECT_TRUE(client.shows("said before the outage"));
    EXPECT_TRUE(shows_loss());
    shoot(client, "back");
}

TEST_F(ConversationThroughTheWindow, TellsJoinsTopicsModesAKickAndAnOutageWhereTheUserLooks) {
    std::vector<Look> looks = {{"dark", gui::ThemeMode::Dark, gui::Language::English}};
    if (std::getenv("VELORIN_E2E_SHOTS")) {
        looks.push_back({"light", gui::ThemeMode::Light, gui::Language::English});
        looks.push_back({"japanese", gui::ThemeMode::Dark, gui::Language::Japanese});
    }
    for (std::size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(looks[i].name);
        // Each look starts from a server that knows nobody.
        if (i > 0) {
            if (auto failure = server_.restart()) GTEST_FAIL() << *failure;
        }
        tell(looks[i]);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace velorin::e2e
