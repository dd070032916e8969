// The whole client against a real InspIRCd, used through its window as a
// person would: connect, chat in #demo with a second user, join and part,
// open a private chat, close. What the window shows is read from its widgets;
// what the server received is read by the second user's connection.

#include "client_window.hpp"

#include "config/store.hpp"
#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/isolated.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/text.hpp"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace velorin::e2e {
namespace {

using gui::TextKey;

// A name as the window's sentences and labels hold it.
QString isolated(const char* name) { return ui::qt::to_qstring(test::isolated(name)); }

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

std::string tech_log(const ClientWindow& client) {
    std::string out;
    for (const std::string& line : client.state().tech_log) out += line + "\n";
    return out;
}

// The sidebar row of a channel: joined once it shows its member count and no
// longer says it is joining.
bool channel_joined(ClientWindow& client, const QString& channel, const QString& members) {
    const QStringList row = client.button_texts(channel);
    return row.contains(members) && !row.contains(tr(TextKey::Joining));
}

class ClientAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        test::trust_test_ca();
        if (auto failure = server_.start()) GTEST_FAIL() << *failure;
    }

    // A second user in #demo before the client arrives, so it becomes the
    // channel's operator and sees everything the client does there.
    void watcher_joins(test::IrcTestClient& watcher, const std::string& channel = "#demo") {
        ASSERT_TRUE(watcher.register_as("Watcher"));
        ASSERT_TRUE(watcher.send_line("JOIN " + channel));
        ASSERT_TRUE(watcher.read_until(" 366 ")) << "the second user could not join " << channel;
    }

    // Presses Connect and waits for the badge and the automatic channel with
    // its members.
    void connect(ClientWindow& client, const QString& members) {
        ASSERT_TRUE(client.press(tr(TextKey::Connect))) << joined(client.texts());
        ASSERT_TRUE(wait_until([&] { return client.shows(tr(TextKey::Connected)); }, 30s))
            << "window: " << joined(client.texts()) << "\nlog:\n" << tech_log(client) << "\nserver:\n"
            << server_.log();
        ASSERT_TRUE(wait_until([&] { return channel_joined(client, "#demo", members); }, 20s))
            << joined(client.texts());
    }

    config::AppConfig demo_config() const { return test::demo_app_config(server_.tls_port(), server_.wss_port()); }

    test::InspircdServer server_;
};

class ChatThroughTheWindow : public ClientAgainstServer, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChatThroughTheWindow, ConnectsChatsJoinsPartsAndOpensAPrivateChat) {
    const QString network = GetParam();
    test::IrcTestClient watcher(server_.plain_port());
    ASSERT_TRUE(watcher.connected());
    ASSERT_NO_FATAL_FAILURE(watcher_joins(watcher));
    ASSERT_TRUE(watcher.send_line("JOIN #side"));
    ASSERT_TRUE(watcher.read_until(" 366 "));

    ClientWindow client(demo_config());
    // The active network is picked at start; the other one from the sidebar.
    if (network != "Demo TLS") {
        ASSERT_TRUE(client.press(network));
    }
    EXPECT_EQ(client.window().windowTitle(), QString::fromUtf8("VelorinIRC \u2014 ") + network);
    EXPECT_TRUE(client.shows(tr(TextKey::Disconnected)));
    const bool tls = network == "Demo TLS";
    const QString server =
        QString("localhost:%1 / %2").arg(tls ? server_.tls_port() : server_.wss_port()).arg(tls ? "TLS TCP" : "WSS");
    EXPECT_TRUE(client.shows(server)) << joined(client.texts());

    // Typing goes to the composer after Connect, wherever the focus was.
    ASSERT_TRUE(client.input(tr(TextKey::Nick)));
    QTest::mouseClick(client.input(tr(TextKey::Nick))->line_edit(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(connect(client, "2"));
    ASSERT_TRUE(client.composer());
    EXPECT_EQ(QApplication::focusWidget(), client.composer()->line_edit());
    // #demo is active: its users panel lists both members, the operator first.
    EXPECT_TRUE(client.button("@" + isolated("Watcher"))) << joined(client.texts());
    EXPECT_TRUE(client.button("DemoUser")) << joined(client.texts());
    ASSERT_TRUE(client.composer());
    EXPECT_EQ(client.composer()->line_edit()->placeholderText(), tr(TextKey::MessageTo) + " " + isolated("#demo"));
    EXPECT_EQ(client.window().windowTitle(),
              QString::fromUtf8("VelorinIRC \u2014 ") + network + " / " + isolated("#demo"));

    // A line typed in the composer reaches the other user, and shows.
    ASSERT_TRUE(client.say("hello from the window"));
    auto heard = watcher.read_until("PRIVMSG #demo :hello from the window");
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->rfind(":DemoUser!", 0), 0u) << *heard;
    EXPECT_TRUE(wait_until([&] { return client.shows("hello from the window"); }, 10s)) << joined(client.texts());

    // A line from the other user shows in the active channel.
    ASSERT_TRUE(watcher.send_line("PRIVMSG #demo :hi there, welcome"));
    EXPECT_TRUE(wait_until([&] { return client.shows("hi there, welcome"); }, 10s)) << joined(client.texts());
    if (const char* shot = std::getenv("VELORIN_E2E_SCREENSHOT"); shot && tls) {
        QTest::qWait(300);
        EXPECT_TRUE(client.grab().save(QString::fromUtf8(shot), "PNG")) << shot;
    }

    // /join: the server sees the JOIN, the sidebar lists the channel and it
    // becomes the active buffer.
    ASSERT_TRUE(client.say("/join #side"));
    auto join = watcher.read_until(" JOIN ");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->rfind(":DemoUser!", 0), 0u) << *join;
    EXPECT_NE(join->find("#side"), std::string::npos) << *join;
    ASSERT_TRUE(wait_until([&] { return channel_joined(client, "#side", "2"); }, 10s)) << joined(client.texts());
    ASSERT_TRUE(wait_until(
        [&] {
            return client.composer()->line_edit()->placeholderText() == tr(TextKey::MessageTo) + " " + isolated("#side");
        },
        5s));

    // A line in #demo while #side is active: not shown, counted as unread.
    ASSERT_TRUE(watcher.send_line("PRIVMSG #demo :said while you looked away"));
    EXPECT_TRUE(wait_until([&] { return client.button_texts("#demo").contains("1"); }, 10s))
        << joined(client.button_texts("#demo"));
    EXPECT_FALSE(client.shows("said while you looked away"));
    EXPECT_FALSE(client.button_texts("#side").contains("1")) << joined(client.button_texts("#side"));

    // /part: the server sees the PART and the channel leaves the sidebar.
    ASSERT_TRUE(client.say("/part #side"));
    auto part = watcher.read_until(" PART ");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->rfind(":DemoUser!", 0), 0u) << *part;
    EXPECT_NE(part->find("#side"), std::string::npos) << *part;
    EXPECT_TRUE(wait_until([&] { return client.button("#side") == nullptr; }, 10s)) << joined(client.texts());

    // Back in #demo the missed line shows and the count is gone; the click
    // on the sidebar leaves the keyboard in the composer, not the join field.
    QTest::mouseClick(client.input(tr(TextKey::ChannelPlaceholder))->line_edit(), Qt::LeftButton);
    ASSERT_TRUE(client.press("#demo"));
    EXPECT_EQ(QApplication::focusWidget(), client.composer()->line_edit());
    EXPECT_TRUE(wait_until([&] { return client.shows("said while you looked away"); }, 5s)) << joined(client.texts());
    EXPECT_FALSE(client.button_texts("#demo").contains("1")) << joined(client.button_texts("#demo"));

    // A member of the users panel opens a private chat, both ways.
    ASSERT_TRUE(client.press("@" + isolated("Watcher")));
    ASSERT_TRUE(wait_until(
        [&] {
            return client.composer()->line_edit()->placeholderText() ==
                   tr(TextKey::MessageTo) + " " + tr(TextKey::Private) + ": " + isolated("Watcher");
        },
        5s))
        << client.composer()->line_edit()->placeholderText().toStdString();
    EXPECT_TRUE(client.shows(tr(TextKey::PrivateChats)));
    EXPECT_TRUE(client.button("Watcher")) << joined(client.texts());
    ASSERT_TRUE(client.say("psst, just you"));
    auto whisper = watcher.read_until("PRIVMSG Watcher :psst, just you");
    ASSERT_TRUE(whisper);
    EXPECT_EQ(whisper->rfind(":DemoUser!", 0), 0u) << *whisper;
    ASSERT_TRUE(watcher.send_line("PRIVMSG DemoUser :private reply"));
    EXPECT_TRUE(wait_until([&] { return client.shows("private reply"); }, 10s)) << joined(client.texts());

    // Closing the window drops the connection without a QUIT of the client's own.
    client.close();
    auto quit = watcher.read_until(" QUIT ", 10s);
    ASSERT_TRUE(quit) << "the client's connection outlived its window";
    EXPECT_EQ(quit->rfind(":DemoUser!", 0), 0u) << *quit;
    EXPECT_EQ(quit->find("VelorinIRC GUI closing"), std::string::npos) << *quit;
}

INSTANTIATE_TEST_SUITE_P(Transports, ChatThroughTheWindow, ::testing::Values("Demo TLS", "Demo WSS"),
                         [](const auto& info) {
                             return std::string(info.param) == "Demo TLS" ? std::string("Tls") : std::string("Wss");
                         });

using FreeTextCommands = ClientAgainstServer;

// Each command typed in the composer reaches the server with every word of its
// text: the second user reads it, or the server answers it as given.
TEST_F(FreeTextCommands, ReachTheServerWhole) {
    test::IrcTestClient watcher(server_.plain_port());
    ASSERT_NO_FATAL_FAILURE(watcher_joins(watcher));
    test::IrcTestClient bystander(server_.plain_port());
    ASSERT_TRUE(bystander.register_as("Bystander"));
    ASSERT_TRUE(bystander.send_line("JOIN #demo"));
    ASSERT_TRUE(bystander.read_until(" 366 "));

    ClientWindow client(demo_config());
    ASSERT_NO_FATAL_FAILURE(connect(client, "3"));
    ASSERT_TRUE(watcher.send_line("MODE #demo +o DemoUser"));
    ASSERT_TRUE(wait_until([&] { return client.button("@" + isolated("DemoUser")) != nullptr; }, 10s)) << joined(client.texts());
    const auto logged = [&](std::string_view part) {
        const auto& log = client.state().tech_log;
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    };

    ASSERT_TRUE(client.say("/topic a topic of  several words"));
    auto topic = watcher.read_until(" TOPIC #demo ");
    ASSERT_TRUE(topic) << tech_log(client);
    EXPECT_TRUE(topic->ends_with(" TOPIC #demo :a topic of  several words")) << *topic;

    ASSERT_TRUE(client.say("/notice Watcher two words"));
    auto notice = watcher.read_until(" NOTICE Watcher ");
    ASSERT_TRUE(notice) << tech_log(client);
    EXPECT_TRUE(notice->ends_with(" NOTICE Watcher :two words")) << *notice;
    // The server's echo files it in the conversation with Watcher, as a notice of the user's.
    EXPECT_TRUE(wait_until(
        [&] {
            const client::PrivateConversation* chat = client::find_private(client.state().snapshot, "Watcher");
            return chat && !chat->messages.empty() && chat->messages.back().notice &&
                   chat->messages.back().sender == "DemoUser" && chat->messages.back().text == "two words";
        },
        10s));

    ASSERT_TRUE(client.say("/away gone for lunch"));
    EXPECT_TRUE(wait_until([&] { return logged(" 306 DemoUser "); }, 10s)) << tech_log(client);
    ASSERT_TRUE(watcher.send_line("WHOIS DemoUser"));
    auto away = watcher.read_until(" 301 ");
    ASSERT_TRUE(away);
    EXPECT_TRUE(away->ends_with(" DemoUser :gone for lunch")) << *away;
    ASSERT_TRUE(client.say("/away"));
    EXPECT_TRUE(wait_until([&] { return logged(" 305 DemoUser "); }, 10s)) << tech_log(client);

    ASSERT_TRUE(client.say("/kick Bystander out you go"));
    auto kick = watcher.read_until(" KICK #demo ");
    ASSERT_TRUE(kick) << tech_log(client);
    EXPECT_TRUE(kick->ends_with(" KICK #demo Bystander :out you go")) << *kick;

    // The operators' commands, once the client is one.
    ASSERT_TRUE(client.say(QString("/raw OPER %1 %2").arg(test::InspircdServer::oper_name,
                                                         test::InspircdServer::oper_password)));
    ASSERT_TRUE(wait_until([&] { return logged(" 381 DemoUser "); }, 10s)) << tech_log(client);
    ASSERT_TRUE(watcher.send_line("MODE Watcher +w"));
    ASSERT_TRUE(watcher.read_until("MODE Watcher"));
    ASSERT_TRUE(client.say("/wallops the server restarts at noon"));
    auto wallops = watcher.read_until(" WALLOPS ");
    ASSERT_TRUE(wallops) << tech_log(client);
    EXPECT_TRUE(wallops->ends_with(" WALLOPS :the server restarts at noon")) << *wallops;

    ASSERT_TRUE(client.say("/kill Bystander spam and more"));
    auto killed = bystander.read_until("ERROR ");
    ASSERT_TRUE(killed) << tech_log(client);
    EXPECT_NE(killed->find("(spam and more)"), std::string::npos) << *killed;
}

using ServerOutage = ClientAgainstServer;

TEST_F(ServerOutage, ReconnectsOnTheScheduleAndRejoinsWhenTheServerIsBack) {
    ClientWindow client(demo_config());
    ASSERT_NO_FATAL_FAILURE(connect(client, "1"));
    const std::string saved = read_text(client.config_path());
    ASSERT_FALSE(saved.empty());

    server_.stop();
    EXPECT_TRUE(wait_until([&] { return client.shows(tr(TextKey::Reconnecting)); }, 10s)) << joined(client.texts());
    ASSERT_TRUE(wait_until([&] { return client.log_has("* reconectando intento 1 en 2s"); }, 10s)) << tech_log(client);
    // The first new attempt finds no server and the next waits longer.
    ASSERT_TRUE(wait_until([&] { return client.log_has("* reconectando intento 2 en 5s"); }, 15s)) << tech_log(client);
    const auto& log = client.state().tech_log;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("* conexión fallida: ", 0) == 0; }))
        << tech_log(client);

    if (auto failure = server_.restart()) GTEST_FAIL() << *failure;
    test::IrcTestClient watcher(server_.plain_port());
    ASSERT_TRUE(watcher.register_as("Watcher"));
    ASSERT_TRUE(watcher.send_line("JOIN #demo"));
    // The client is back in #demo: named in the channel's names or seen joining.
    EXPECT_TRUE(watcher.read_until("DemoUser", 20s)) << tech_log(client);
    EXPECT_TRUE(wait_until([&] { return client.shows(tr(TextKey::Connected)); }, 20s)) << tech_log(client);
    EXPECT_TRUE(wait_until([&] { return channel_joined(client, "#demo", "2"); }, 10s)) << joined(client.texts());
    EXPECT_FALSE(client.log_has("* reconectando intento 3 en 15s")) << tech_log(client);
    // Registered anew after the outage.
    const auto& after = client.state().tech_log;
    const auto outage = std::find(after.begin(), after.end(), "* reconectando intento 2 en 5s");
    EXPECT_TRUE(std::any_of(outage, after.end(),
                            [](const std::string& line) { return line.rfind("*** registrado como \u2068DemoUser\u2069", 0) == 0; }))
        << tech_log(client);

    // Nothing of the outage reached the configuration file.
    EXPECT_EQ(read_text(client.config_path()), saved);
    auto reloaded = config::load_config_file(client.config_path());
    ASSERT_TRUE(reloaded) << config::format_config_error(reloaded.error());
    EXPECT_EQ(*reloaded, demo_config());
}

}  // namespace
}  // namespace velorin::e2e
