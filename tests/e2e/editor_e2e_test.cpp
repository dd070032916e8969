// The server editor in the real window: a refused Save says why beside the
// form, in the interface language, and the file is not touched; the next edit
// takes the reason away. With VELORIN_E2E_EDITOR_SHOTS set to a folder, the
// window is saved there as the user sees it.

#include "client_window.hpp"

#include "bin/gui/translations.hpp"
#include "ui/qt/text.hpp"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace velorin::e2e {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

config::AppConfig one_network() {
    config::NetworkConfig libera("Libera", config::IdentityConfig("ana", "ana", "Ana"));
    libera.identity.alternate_nicknames = {"ana_"};
    libera.servers.emplace_back("irc.libera.chat", 6697, config::TransportKind::TlsTcp);
    libera.servers.front().password = "s3cret";
    libera.auto_join = {"#velorin"};
    return config::AppConfig{"Libera", {libera}};
}

struct Case {
    gui::Language language;
    const char* shot;
    const char* refusal;
};

TEST(ServerEditor, ARefusedSaveSaysWhyBesideTheFormInTheInterfaceLanguage) {
    const Case cases[] = {
        {gui::Language::English, "editor-refusal-en", "invalid port: use a number between 1 and 65535"},
        {gui::Language::Spanish, "editor-refusal-es", "puerto inválido: usa un número entre 1 y 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        gui::StoredUiSettings settings;
        settings.ui.language = c.language;
        ClientWindow client(one_network(), settings);
        auto word = [&](gui::TextKey key) {
            return ui::qt::to_qstring(std::string(gui::translate(c.language, key)));
        };
        const std::string before = read_text(client.config_path());

        ASSERT_TRUE(client.press(word(gui::TextKey::Servers)));
        ui::qt::InputView* port = client.input("6697");
        ASSERT_NE(port, nullptr);
        port->line_edit()->setFocus();
        port->line_edit()->selectAll();
        QTest::keyClicks(port->line_edit(), "0");
        ASSERT_TRUE(client.press(word(gui::TextKey::Save)));

        const QString refusal = QString::fromUtf8(c.refusal);
        ASSERT_TRUE(wait_until([&] { return client.shows(refusal); }, 5s)) << client.texts().join(" | ").toStdString();
        EXPECT_TRUE(client.state().server_editor_open);
        EXPECT_EQ(read_text(client.config_path()), before);
        if (const char* folder = std::getenv("VELORIN_E2E_EDITOR_SHOTS")) {
            QTest::qWait(300);
            const QString path = QString::fromUtf8(folder) + "/" + c.shot + ".png";
            EXPECT_TRUE(client.grab().save(path, "PNG")) << path.toStdString();
        }

        // Typing in the form takes the reason away.
        QTest::keyClicks(port->line_edit(), "6");
        ASSERT_TRUE(wait_until([&] { return !client.shows(refusal); }, 5s));
    }
}

}  // namespace
}  // namespace velorin::e2e
