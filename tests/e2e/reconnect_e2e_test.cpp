// What the user had survives the link going away, in the real window against
// a real InspIRCd: a line typed while the server is down stays in the
// composer until Enter once back, the composer keeps the keyboard, the topic
// is the one the server gives after the rejoin, and Disconnect then Connect
// keeps a private chat's lines and joins again a channel joined by hand. With
// VELORIN_E2E_SHOTS naming a folder, both stories run in English and in
// Spanish and leave a picture of each step there.

#include "client_window.hpp"

#include "bin/gui/views/chat.hpp"
#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/isolated.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/text.hpp"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace velorin::e2e {
namespace {

using client::LineEvent;
using gui::Language;
using gui::TextKey;

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

std::string tech_log(const ClientWindow& client) {
    std::string out;
    for (const std::string& line : client.state().tech_log) out += line + "\n";
    return out;
}

std::vector<Language> languages() {
    std::vector<Language> out = {Language::English};
    if (std::getenv("VELORIN_E2E_SHOTS")) out.push_back(Language::Spanish);
    return out;
}

const char* shot_suffix(Language language) { return language == Language::Spanish ? "spanish" : "english"; }

class OutageThroughTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::trust_test_ca();
        if (auto failure = server_.start()) GTEST_FAIL() << *failure;
    }

    // A fresh client in that language, the server knowing nobody.
    std::unique_ptr<ClientWindow> open_client(Language language, std::size_t round) {
        if (round > 0) {
            if (auto failure = server_.restart()) ADD_FAILURE() << *failure;
        }
        language_ = language;
        gui::StoredUiSettings settings = ClientWindow::english_settings();
        settings.ui.language = language;
        return std::make_unique<ClientWindow>(test::demo_app_config(server_.tls_port(), server_.wss_port()), settings);
    }

    QString words(TextKey key) const { return ui::qt::to_qstring(std::string(gui::translate(language_, key))); }

    // An event line as the window words it in that buffer.
    QString told(const gui::BufferKey& buffer, LineEvent event, std::string text = {}) const {
        return ui::qt::to_qstring(
            gui::event_line_text(language_, buffer, client::new_event_line(event, "", std::move(text), "0")));
    }

    bool joined_with(ClientWindow& client, const QString& channel, const QString& members) const {
        const QStringList row = client.button_texts(channel);
        return row.contains(members) && !row.contains(words(TextKey::Joining));
    }

    void shoot(ClientWindow& client, const char* step) const {
        const char* folder = std::getenv("VELORIN_E2E_SHOTS");
        if (!folder) return;
        QTest::qWait(300);
        const QString path = QString::fromUtf8(folder) + "/" + step + "_" + shot_suffix(language_) + ".png";
        EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
    }

    void outage_story(Language language, std::size_t round);
    void connect_again_story(Language language, std::size_t round);

    test::InspircdServer server_;
    Language language_ = Language::English;
};

void OutageThroughTheWindow::outage_story(Language language, std::size_t round) {
    auto window = open_client(language, round);
    ClientWindow& client = *window;
    {
        test::IrcTestClient watcher(server_.plain_port());
        ASSERT_TRUE(watcher.register_as("Watcher"));
        ASSERT_TRUE(watcher.send_line("JOIN #demo"));
        ASSERT_TRUE(watcher.send_line("TOPIC #demo :Said before the outage"));
        ASSERT_TRUE(watcher.read_until(" TOPIC #demo "));

        ASSERT_TRUE(client.press(words(TextKey::Connect)));
        ASSERT_TRUE(wait_until([&] { return joined_with(client, "#demo", "2"); }, 30s)) << joined(client.texts());
        EXPECT_TRUE(client.shows("Said before the outage")) << joined(client.texts());
        // The user puts the keyboard in the composer.
        ASSERT_TRUE(client.composer());
        QTest::mouseClick(client.composer()->line_edit(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), client.composer()->line_edit());

        server_.stop();
    }
    ASSERT_TRUE(wait_until([&] { return client.shows(words(TextKey::Reconnecting)); }, 10s)) << joined(client.texts());

    // Typed while down, where the keyboard is: the line stays, and the composer says why.
    QWidget* typing = QApplication::focusWidget();
    ASSERT_EQ(typing, client.composer()->line_edit());
    QTest::keyClicks(typing, "typed while the server was down");
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(client.composer()->line_edit()->text(), "typed while the server was down");
    EXPECT_TRUE(wait_until([&] { return client.shows(words(TextKey::ComposerNotConnected)); }, 5s))
        << joined(client.texts());
    shoot(client, "typed_while_down");

    // Back: #demo joined again (a channel made anew, with no topic), the
    // line and the keyboard still in the composer, the notice gone.
    if (auto failure = server_.restart()) GTEST_FAIL() << *failure;
    ASSERT_TRUE(wait_until([&] { return client.shows(words(TextKey::Connected)) && joined_with(client, "#demo", "1"); },
                           30s))
        << joined(client.texts());
    EXPECT_TRUE(wait_until([&] { return client.shows(words(TextKey::NoTopic)); }, 5s)) << joined(client.texts());
    EXPECT_FALSE(client.shows("Said before the outage")) << joined(client.texts());
    EXPECT_FALSE(client.shows(words(TextKey::ComposerNotConnected)));
    ASSERT_TRUE(client.composer());
    EXPECT_EQ(client.composer()->line_edit()->text(), "typed while the server was down");
    ASSERT_EQ(QApplication::focusWidget(), client.composer()->line_edit());
    shoot(client, "back_with_the_line");

    // Enter, where the keyboard is, sends it now.
    test::IrcTestClient watcher(server_.plain_port());
    ASSERT_TRUE(watcher.register_as("Watcher"));
    ASSERT_TRUE(watcher.send_line("JOIN #demo"));
    ASSERT_TRUE(watcher.read_until(" 366 "));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto heard = watcher.read_until("PRIVMSG #demo :typed while the server was down");
    ASSERT_TRUE(heard) << joined(client.texts());
    EXPECT_EQ(heard->rfind(":DemoUser!", 0), 0u) << *heard;
    EXPECT_TRUE(wait_until([&] { return client.composer()->line_edit()->text().isEmpty(); }, 5s));
}

void OutageThroughTheWindow::connect_again_story(Language language, std::size_t round) {
    auto window = open_client(language, round);
    ClientWindow& client = *window;
    test::IrcTestClient watcher(server_.plain_port());
    ASSERT_TRUE(watcher.register_as("Watcher"));
    ASSERT_TRUE(watcher.send_line("JOIN #hand"));
    ASSERT_TRUE(watcher.read_until(" 366 "));

    ASSERT_TRUE(client.press(words(TextKey::Connect)));
    ASSERT_TRUE(wait_until([&] { return joined_with(client, "#demo", "1"); }, 30s)) << joined(client.texts());
    ASSERT_TRUE(client.say("/join #hand"));
    ASSERT_TRUE(wait_until([&] { return joined_with(client, "#hand", "2"); }, 10s)) << joined(client.texts());
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(watcher.send_line("PRIVMSG DemoUser :private line " + std::to_string(n)));
    }
    ASSERT_TRUE(wait_until([&] { return client.button("Watcher") != nullptr; }, 10s)) << joined(client.texts());
    ASSERT_TRUE(client.press("Watcher"));
    ASSERT_TRUE(wait_until([&] { return client.shows("private line 5"); }, 10s)) << joined(client.texts());

    ASSERT_TRUE(client.press(words(TextKey::Disconnect)));
    ASSERT_TRUE(watcher.read_until(" QUIT "));
    ASSERT_TRUE(wait_until([&] { return client.shows(words(TextKey::Disconnected)); }, 10s)) << joined(client.texts());

    // Connect again to the same network: the conversation stays, the break
    // is told in it, and the channel joined by hand is joined again.
    ASSERT_TRUE(client.press(words(TextKey::Connect)));
    // (Read while the window goes on drawing what the worker reports.)
    std::optional<std::string> rejoined;
    ASSERT_TRUE(wait_until(
        [&] {
            rejoined = watcher.read_until(" JOIN ", 20ms);
            return rejoined && rejoined->ends_with("#hand");
        },
        30s))
        << tech_log(client);
    EXPECT_EQ(rejoined->rfind(":DemoUser!", 0), 0u) << *rejoined;
    ASSERT_TRUE(wait_until([&] { return joined_with(client, "#hand", "2") && joined_with(client, "#demo", "1"); }, 30s))
        << joined(client.texts());
    const gui::BufferKey chat = gui::BufferKey::private_chat("Watcher");
    ASSERT_TRUE(wait_until([&] { return client.shows(told(chat, LineEvent::ConnectionBack)); }, 10s))
        << joined(client.texts());
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(client.shows(QString("private line %1").arg(n))) << joined(client.texts());
    }
    EXPECT_TRUE(client.shows(told(chat, LineEvent::ConnectionLost, "disconnect requested"))) << joined(client.texts());
    ASSERT_TRUE(client.composer());
    EXPECT_EQ(client.composer()->line_edit()->placeholderText(),
              words(TextKey::MessageTo) + " " + words(TextKey::Private) + ": " +
                  ui::qt::to_qstring(test::isolated("Watcher")));
    shoot(client, "connect_again");

    // The conversation goes on where it was.
    ASSERT_TRUE(client.say("still here"));
    auto heard = watcher.read_until("PRIVMSG Watcher :still here");
    ASSERT_TRUE(heard) << joined(client.texts());
}

TEST_F(OutageThroughTheWindow, ALineTypedWhileTheServerIsDownStaysAndGoesWithEnterOnceBack) {
    const std::vector<Language> looks = languages();
    for (std::size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(shot_suffix(looks[i]));
        outage_story(looks[i], i);
        if (HasFatalFailure()) return;
    }
}

TEST_F(OutageThroughTheWindow, DisconnectThenConnectKeepsAPrivateChatAndJoinsAgainAChannelJoinedByHand) {
    const std::vector<Language> looks = languages();
    for (std::size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(shot_suffix(looks[i]));
        connect_again_story(looks[i], i);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace velorin::e2e
