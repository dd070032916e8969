/*
 * Tests how connection and config failures become notices in AppState, and what the window shows
 * for them. raise_notice keeps one notice per subject with the newest last, clear_notices drops
 * one subject, and notice_text and next_attempt_text render a notice in the interface language
 * with the detail wrapped by test::isolated. A table of link endings checks that
 * note_connection_event turns a Disconnected event into a notice in the server's own words. The
 * FailuresAgainstServer fixture then drives update and EffectRunner against a local InspIRCd. step
 * applies a message and every answer its effects give, and tick_until polls the runner's reports
 * until a condition holds or a deadline passes.
 */
#include "bin/gui/notices.hpp"

#include "app_test_support.hpp"
#include "bin/gui/effect_runner.hpp"
#include "bin/gui/update.hpp"
#include "config/store.hpp"
#include "support/inspircd.hpp"
#include "support/isolated.hpp"
#include "support/ports.hpp"
#include "support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace velorin::gui {
namespace {

using namespace std::chrono_literals;
using K = Notice::Kind;
using M = UiMessage;

// Lists the notices' kinds in their stored order, so a test can compare the whole list at once.
std::vector<K> kinds(const AppState& state) {
    std::vector<K> out;
    for (const Notice& notice : state.notices) out.push_back(notice.kind);
    return out;
}

TEST(Notices, OnePerSubjectNewestLast) {
    AppState state;
    // Three kinds from three different subjects, so all three are kept side by side.
    raise_notice(state, K::ConnectionFailed, "transport error: a");
    raise_notice(state, K::ConfigNotSaved, "io error: b");
    raise_notice(state, K::SettingsNotSaved, "c");
    EXPECT_EQ(kinds(state), (std::vector<K>{K::ConnectionFailed, K::ConfigNotSaved, K::SettingsNotSaved}));

    // A later failure of a subject replaces its earlier one and becomes the newest.
    raise_notice(state, K::ConnectionLost, "server closed connection");
    // ConnectionLost removed ConnectionFailed, so the two kinds share one subject: the one cleared
    // below as NoticeSubject::Connection.
    EXPECT_EQ(kinds(state), (std::vector<K>{K::ConfigNotSaved, K::SettingsNotSaved, K::ConnectionLost}));
    EXPECT_EQ(newest_notice(state)->detail, "server closed connection");
    // Raising a notice stamps it with a time text, which is checked here only for being non-empty.
    EXPECT_FALSE(newest_notice(state)->when.empty());

    // Clearing one subject leaves the other notices in their order.
    clear_notices(state, NoticeSubject::ConfigFile);
    EXPECT_EQ(kinds(state), (std::vector<K>{K::SettingsNotSaved, K::ConnectionLost}));
    clear_notices(state, NoticeSubject::Connection);
    clear_notices(state, NoticeSubject::SettingsFile);
    // Once every subject is cleared, newest_notice returns null.
    EXPECT_EQ(newest_notice(state), nullptr);
}

TEST(Notices, TheClientsOwnWordsAreTranslatedAndTheErrorKeptAsItIs) {
    // Aggregate order is kind, detail, time text and retry_in; the expected texts below show that
    // the retry count of 2 never enters notice_text.
    const Notice failed{K::ConnectionFailed, "transport error: io error: Connection refused", "0", 2};
    // Comparing against test::isolated keeps these expectations independent of the exact marks
    // that wrap the detail.
    const std::string error = test::isolated("transport error: io error: Connection refused");
    EXPECT_EQ(notice_text(Language::English, failed), "Connection failed: " + error);
    EXPECT_EQ(notice_text(Language::Spanish, failed), "Conexión fallida: " + error);
    EXPECT_EQ(notice_text(Language::Japanese, failed), "接続に失敗しました: " + error);
    // A full-width colon takes no space after it.
    EXPECT_EQ(notice_text(Language::Chinese, failed), "连接失败：" + error);
    EXPECT_EQ(notice_text(Language::English, Notice{K::ConfigNotLoaded, "nickname cannot be empty", "0", {}}),
              "velorinirc.toml was not loaded: " + test::isolated("nickname cannot be empty"));
    // The server's words cannot turn ours around: an override stops inside.
    EXPECT_EQ(notice_text(Language::English, Notice{K::ConnectionLost, " \u202Eeyb\n", "0", {}}),
              "Connection lost: \u2068\u202Eeyb\u202C\u2069");
    // An empty detail leaves the label and colon alone, with no trailing space and no empty
    // isolate.
    EXPECT_EQ(notice_text(Language::English, Notice{K::ConnectionLost, "", "0", {}}), "Connection lost:");

    // Each language puts the seconds where its grammar wants them: after the phrase in English and
    // Russian, before it in Chinese.
    EXPECT_EQ(next_attempt_text(Language::English, 15), "Next attempt in 15 s");
    EXPECT_EQ(next_attempt_text(Language::Chinese, 60), "60 秒后再次尝试");
    EXPECT_EQ(next_attempt_text(Language::Russian, 2), "Следующая попытка через 2 с");
}

// The server's own words stand inside the interface language's, and a
// refusal the client does not retry says what to do instead.
TEST(Notices, ALinkEndedByTheServerIsToldInItsWordsInsideOurs) {
    using Cause = client::LinkEnding::Cause;
    // One ending per row: a trace name, the interface language, the structured ending fed in and
    // the whole text expected.
    struct Case {
        const char* name;
        Language language;
        client::LinkEnding ending;
        std::string text;
    };
    const auto i = [](std::string_view text) { return test::isolated(text); };
    // A KILL names the killer in its own isolate, while a refused password, a ban and refused
    // nicknames add advice after a dash because the client does not retry them.
    const Case cases[] = {
        {"ERROR", Language::English, {Cause::ServerError, "Closing link: (ana@h) [Registration timeout]"},
         "Connection lost: the server closed the link: " + i("Closing link: (ana@h) [Registration timeout]")},
        {"ERROR in Spanish", Language::Spanish, {Cause::ServerError, "Closing link"},
         "Conexión perdida: el servidor cerró la conexión: " + i("Closing link")},
        {"KILL", Language::Spanish, {Cause::Killed, "Killed (oper (spam))", "oper"},
         "Conexión perdida: " + i("oper") + " te ha desconectado de la red: " + i("Killed (oper (spam))")},
        {"wrong password", Language::English, {Cause::PasswordRefused, "Password incorrect"},
         "Connection lost: the server refused the password: " + i("Password incorrect") +
             " — Not trying again: correct the password in velorinirc.toml and press Connect."},
        {"banned", Language::Spanish, {Cause::Banned, "K-Lined"},
         "Conexión perdida: el servidor te ha vetado: " + i("K-Lined") +
             " — No se volverá a intentar; pulsa Conectar para probar de nuevo."},
        {"every nickname refused", Language::English, {Cause::NicknamesRefused, "9hex, 9hex2"},
         "Connection lost: the server refused every nickname (" + i("9hex, 9hex2") +
             ") — Not trying again: type another nick and press Connect."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.ui.language = c.language;
        // The Disconnected event carries both the formatted text and the structured ending, and
        // the notice text is expected to follow the structured one.
        note_connection_event(state, client::event::Disconnected{client::format_link_ending(c.ending), c.ending});
        ASSERT_NE(connection_notice(state), nullptr);
        EXPECT_EQ(notice_text(c.language, *connection_notice(state)), c.text);
    }
    // Without the server's words the transport's stay as they were.
    AppState state;
    // A Disconnected event built from text alone is shown under the plain Connection lost label.
    note_connection_event(state, client::event::Disconnected{"server closed connection"});
    EXPECT_EQ(notice_text(Language::English, *connection_notice(state)), "Connection lost: " + i("server closed connection"));
}

// Through update, the runtime and the real worker, against InspIRCd: what the
// window is given to show for each failure, and when it goes.
class FailuresAgainstServer : public testing::InTempDir {
protected:
    // Trusts the test certificate authority once for the whole suite, before any test connects.
    static void SetUpTestSuite() { test::trust_test_ca(); }

    void SetUp() override {
        InTempDir::SetUp();
        // start returns a problem text on failure, and that text ends the setup.
        if (auto problem = server_.start()) GTEST_FAIL() << *problem;
        config::AppConfig app;
        // Three networks on loopback: an unused port that refuses connections, the server's
        // untrusted TLS port and its normal TLS port, all over TLS TCP.
        const std::pair<const char*, std::uint16_t> networks[] = {
            {"Refused", test::unused_loopback_port()},
            {"Untrusted", server_.untrusted_tls_port()},
            {"Good", server_.tls_port()},
        };
        for (const auto& [name, port] : networks) {
            config::NetworkConfig network(name, config::IdentityConfig("ana", "ana", "Ana"));
            network.servers.emplace_back("127.0.0.1", port, config::TransportKind::TlsTcp);
            app.networks.push_back(std::move(network));
        }
        state.config = config::ConfigStore{"velorinirc.toml", app};
        // English, so the tests can compare exact detail texts and log lines.
        state.ui.language = Language::English;
    }

    void TearDown() override {
        // A worker left running is disconnected and given up to 5 s to stop before the server it
        // talks to is stopped.
        if (state.worker_running) {
            step(M::Disconnect{});
            tick_until([&] { return !state.worker_running; }, 5s);
        }
        server_.stop();
        InTempDir::TearDown();
    }

    template <class Condition>
    bool tick_until(Condition condition, std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            step(runner_.take_reports());
            if (condition()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // update, then its effects, as the program runs them.
    void step(UiMessage message) {
        // Recursive: every message an effect answers with is updated and run before step returns,
        // so one call applies all of a message's consequences.
        for (UiMessage& answer : runner_.run(update(state, std::move(message)))) step(std::move(answer));
    }

    void connect_to(const char* network) {
        step(M::NetworkSelected{network});
        step(M::Connect{});
        // Connect is expected to start the worker within this step, with no tick needed.
        ASSERT_TRUE(state.worker_running);
    }

    void disconnect() {
        step(M::Disconnect{});
        ASSERT_TRUE(tick_until([&] { return !state.worker_running; }));
    }

    // The connection's notice once the worker waits to try again.
    const Notice* waiting_notice() {
        // Waits until the link is Reconnecting and the connection notice has a retry count; on
        // timeout the newest log line is printed.
        EXPECT_TRUE(tick_until([&] {
            const Notice* notice = connection_notice(state);
            return state.link_state == LinkState::Reconnecting && notice && notice->retry_in;
        })) << state.tech_log.back();
        return connection_notice(state);
    }

    test::InspircdServer server_;
    EffectRunner runner_;
    AppState state;
};

TEST_F(FailuresAgainstServer, EachFailureIsShownUntilARegistration) {
    connect_to("Refused");
    const Notice* refused = waiting_notice();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->kind, K::ConnectionFailed);
    EXPECT_EQ(refused->detail, "transport error: io error: Connection refused");
    // The first retry after a refused connection waits 2 seconds.
    EXPECT_EQ(refused->retry_in, 2u);
    disconnect();
    // A disconnect asked for by the user keeps the failure's notice.
    ASSERT_NE(connection_notice(state), nullptr);

    // Retried for ever, but no longer without a word.
    connect_to("Untrusted");
    const Notice* untrusted = waiting_notice();
    ASSERT_NE(untrusted, nullptr);
    EXPECT_EQ(untrusted->kind, K::ConnectionFailed);
    // TLS verification failures keep the transport's full chain of error texts in the detail.
    EXPECT_TRUE(untrusted->detail.starts_with("transport error: tls handshake error: ")) << untrusted->detail;
    EXPECT_NE(untrusted->detail.find("certificate verify failed"), std::string::npos) << untrusted->detail;
    // Stays through the next attempt, which fails the same way. (A tick may
    // apply a whole attempt at once, so the attempt is seen in the log.)
    EXPECT_TRUE(tick_until(
        [&] { return std::ranges::count(state.tech_log, std::string("* reconectando intento 2 en 5s")) == 1; }, 10s));
    ASSERT_NE(connection_notice(state), nullptr);
    EXPECT_TRUE(connection_notice(state)->detail.starts_with("transport error: tls handshake error: "));
    disconnect();

    connect_to("Good");
    ASSERT_TRUE(tick_until([&] { return state.link_state == LinkState::Connected; })) << server_.log();
    // Registering with the good server clears the connection's notice.
    EXPECT_EQ(connection_notice(state), nullptr);

    // The server goes away and comes back: the loss is shown, then the
    // failed attempts while it is away, until the worker registers again.
    server_.stop();
    const Notice* lost = waiting_notice();
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->kind, K::ConnectionLost);
    // restart returns an empty optional on success.
    ASSERT_EQ(server_.restart(), std::nullopt);
    ASSERT_TRUE(tick_until([&] { return state.link_state == LinkState::Connected; })) << server_.log();
    EXPECT_EQ(connection_notice(state), nullptr);
    // No notice of any subject is left once the worker registers again.
    EXPECT_TRUE(state.notices.empty());
}

}  // namespace
}  // namespace velorin::gui
