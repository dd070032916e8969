// Big pastes into the real window, connected to a real InspIRCd: the composer
// takes only what it can hold and says so, a text of too many lines is refused
// with the reason, a text of a few lines goes line by line, and a long line
// leaves at the server's pace while the status bar counts what waits; Disconnect
// drops the rest. With VELORIN_E2E_PASTE_SHOTS set to a folder, the window is
// saved there at each step.

#include "client_window.hpp"

#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/test_certificates.hpp"
#include "ui/qt/text.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velorin::e2e {
namespace {

using gui::TextKey;

std::string joined(const QStringList& texts) { return texts.join(" | ").toStdString(); }

void save_shot(ClientWindow& client, const char* name) {
    const char* folder = std::getenv("VELORIN_E2E_PASTE_SHOTS");
    if (!folder) return;
    QTest::qWait(300);
    const QString path = QString::fromUtf8(folder) + "/" + name + ".png";
    EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
}

void paste(ui::qt::InputView* composer, const QString& text) {
    QApplication::clipboard()->setText(text);
    composer->line_edit()->setFocus();
    composer->line_edit()->selectAll();
    QTest::keyClick(composer->line_edit(), Qt::Key_V, Qt::ControlModifier);
}

// The status bar's count of lines waiting to be sent, when it shows one.
std::optional<int> unsent_shown(ClientWindow& client) {
    const QString label = tr(TextKey::Unsent) + ": ";
    for (const QString& text : client.texts()) {
        if (text.startsWith(label)) return text.mid(label.size()).toInt();
    }
    return std::nullopt;
}

QString with_numbers(QString text, std::initializer_list<std::pair<const char*, std::size_t>> fills) {
    for (const auto& [name, value] : fills) text.replace(QString("{%1}").arg(name), QString::number(value));
    return text;
}

TEST(BigPaste, IsCutOrRefusedWithAWordAndWhatIsSentKeepsTheServersPace) {
    test::trust_test_ca();
    test::InspircdServer server;
    if (auto failure = server.start()) GTEST_FAIL() << *failure;
    test::IrcTestClient watcher(server.plain_port());
    ASSERT_TRUE(watcher.register_as("Watcher"));
    ASSERT_TRUE(watcher.send_line("JOIN #demo"));
    ASSERT_TRUE(watcher.read_until(" 366 "));

    ClientWindow client(test::demo_app_config(server.tls_port(), server.wss_port()));
    ASSERT_TRUE(client.press(tr(TextKey::Connect)));
    ASSERT_TRUE(wait_until([&] { return client.button_texts("#demo").contains("2"); }, 30s)) << joined(client.texts());
    ui::qt::InputView* composer = client.composer();
    ASSERT_TRUE(composer);

    // A megabyte of 40,000 short lines: the composer keeps what it can hold and says so.
    QString megabyte;
    while (megabyte.size() < (1 << 20)) megabyte += QString("line %1 of the paste ...\n").arg(megabyte.size());
    paste(composer, megabyte);
    EXPECT_EQ(composer->line_edit()->text().size(), gui::composer_max_length);
    const QString full = with_numbers(tr(TextKey::ComposerFull), {{"count", gui::composer_max_length}});
    EXPECT_TRUE(wait_until([&] { return client.shows(full); }, 5s)) << joined(client.texts());
    save_shot(client, "1-paste-cut");

    // Enter: far too many lines to send one by one; nothing goes, and the window says why.
    const std::size_t lines = static_cast<std::size_t>(composer->line_edit()->text().count('\n')) + 1;
    QTest::keyClick(composer->line_edit(), Qt::Key_Return);
    const QString refused =
        with_numbers(tr(TextKey::TooManyLines), {{"lines", lines}, {"max", gui::pasted_lines_max}});
    EXPECT_TRUE(wait_until([&] { return client.shows(refused); }, 5s)) << joined(client.texts());
    EXPECT_EQ(composer->line_edit()->text().size(), gui::composer_max_length);
    save_shot(client, "2-too-many-lines");

    // A few lines go one message each, in order, as text.
    paste(composer, "first of three\n/quit not a command\nthird of three\n");
    EXPECT_TRUE(wait_until([&] { return !client.shows(full) && !client.shows(refused); }, 5s));
    QTest::keyClick(composer->line_edit(), Qt::Key_Return);
    // (The first line the server relays: the refused text sent nothing.)
    auto first = watcher.read_until("PRIVMSG #demo :");
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("PRIVMSG #demo :first of three"), std::string::npos) << *first;
    ASSERT_TRUE(watcher.read_until("PRIVMSG #demo :/quit not a command"));
    ASSERT_TRUE(watcher.read_until("PRIVMSG #demo :third of three"));

    // A megabyte on one line: cut to the composer's bound, then sent as many
    // lines, a few at once and the rest at the pace, counted in the status bar.
    paste(composer, QString(1 << 20, QChar(u'x')));
    EXPECT_EQ(composer->line_edit()->text().size(), gui::composer_max_length);
    QTest::keyClick(composer->line_edit(), Qt::Key_Return);
    std::optional<int> first_count;
    ASSERT_TRUE(wait_until([&] { return (first_count = unsent_shown(client)).has_value(); }, 10s))
        << joined(client.texts());
    EXPECT_GT(*first_count, 10);
    save_shot(client, "3-lines-waiting");
    // The count follows the queue as it drains (one line every two seconds).
    EXPECT_TRUE(wait_until([&] { return unsent_shown(client).value_or(*first_count) < *first_count; }, 10s))
        << joined(client.texts());

    // Disconnect: the QUIT goes at once and what waits goes nowhere.
    ASSERT_TRUE(client.press(tr(TextKey::Disconnect)));
    auto quit = watcher.read_until(" QUIT ", 10s);
    ASSERT_TRUE(quit);
    EXPECT_NE(quit->find("VelorinIRC GUI closing"), std::string::npos) << *quit;
    EXPECT_TRUE(wait_until([&] { return client.shows(tr(TextKey::Disconnected)); }, 10s)) << joined(client.texts());
    EXPECT_FALSE(unsent_shown(client));
    EXPECT_FALSE(watcher.read_until("PRIVMSG #demo :x", 3s)) << "a line went after the QUIT";
    save_shot(client, "4-disconnected");
}

}  // namespace
}  // namespace velorin::e2e
