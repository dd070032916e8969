// One buffer per name, read from the real window against a real InspIRCd:
// a channel joined under another spelling than the server's, and a
// conversation begun under another spelling than the person's own. With
// VELORIN_E2E_SHOTS naming a folder, it leaves a picture of the window there.

#include "client_window.hpp"

#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/test_certificates.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velorin::e2e {
namespace {

using gui::TextKey;

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

class NamesThroughTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::trust_test_ca();
        if (auto failure = server_.start()) GTEST_FAIL() << *failure;
    }

    test::InspircdServer server_;
};

TEST_F(NamesThroughTheWindow, AChannelAndAConversationAreOneBufferUnderAnySpelling) {
    test::IrcTestClient bob(server_.plain_port());
    ASSERT_TRUE(bob.register_as("bob"));
    ASSERT_TRUE(bob.send_line("JOIN #room-001"));
    ASSERT_TRUE(bob.read_until(" 366 "));

    ClientWindow client(test::demo_app_config(server_.tls_port(), server_.wss_port()));
    ASSERT_TRUE(client.press(tr(TextKey::Connect)));
    ASSERT_TRUE(wait_until([&] { return client.button("#demo") && !client.button_texts("#demo").contains(tr(TextKey::Joining)); }, 30s))
        << joined(client.texts());

    // The server answers the join under its own spelling: one entry, joined.
    ASSERT_TRUE(client.say("/join #ROOM-001"));
    ASSERT_TRUE(wait_until([&] { return client.button_texts("#room-001").contains("2"); }, 10s))
        << joined(client.texts());
    const auto entries = [&] { return client.state().buffers.visible(client.state().snapshot); };
    EXPECT_EQ(entries(), (std::vector<gui::BufferKey>{gui::BufferKey::channel("#demo"),
                                                      gui::BufferKey::channel("#room-001")}));
    EXPECT_EQ(client.button("#ROOM-001"), nullptr) << joined(client.texts());
    EXPECT_FALSE(client.button_texts("#room-001").contains(tr(TextKey::Joining)));
    EXPECT_EQ(client.state().active_buffer, gui::BufferKey::channel("#room-001"));
    // Another spelling again only selects it: no second JOIN leaves.
    ASSERT_TRUE(client.say("/join #Room-001"));
    ASSERT_TRUE(client.say("hello room"));
    const auto heard = bob.read_until("PRIVMSG #room-001");
    ASSERT_TRUE(heard);
    EXPECT_NE(heard->find("hello room"), std::string::npos) << *heard;

    // A conversation begun as BOB, answered by bob: one conversation.
    ASSERT_TRUE(client.say("/msg BOB are you there?"));
    ASSERT_TRUE(bob.read_until("are you there?"));
    ASSERT_TRUE(bob.send_line("PRIVMSG DemoUser :yes, here"));
    ASSERT_TRUE(wait_until([&] { return client.shows("yes, here"); }, 10s)) << joined(client.texts());
    EXPECT_TRUE(client.shows("are you there?"));
    EXPECT_EQ(client.state().buffers.private_chat_names(client.state().snapshot).size(), 1u)
        << joined(client.texts());
    EXPECT_EQ(entries().size(), 3u);

    if (const char* shots = std::getenv("VELORIN_E2E_SHOTS")) {
        QTest::qWait(300);
        const QString path = QString::fromUtf8(shots) + "/names.png";
        EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
    }
}

}  // namespace
}  // namespace velorin::e2e
