/*
 * Checks how EffectRunner carries out the effects that update returns. File saves run off the
 * calling thread through FileSaver; finish_saves or wait_idle waits for them, and their FileSaved
 * outcomes come back in the Tick from take_reports, which update then turns into a log line and a
 * notice when a write failed. Worker effects start the real session worker, pass it commands and
 * hand its events back as reports, while a command with no worker is answered at once with
 * CommandNotSent. Every test runs inside InTempDir, so relative paths land in a fresh directory.
 */
#include "bin/gui/effect_runner.hpp"

#include "app_test_support.hpp"
#include "bin/gui/settings.hpp"
#include "support/ports.hpp"
#include "util/atomic_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace velorin::gui {
namespace {

using namespace std::chrono_literals;

// Reads the whole file back so a test can compare it with the exact text a save was given.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Runner : public testing::InTempDir {};

// While the first write is held, four more saves of the file wait: one write
// of the newest bytes follows.
TEST_F(Runner, QuickSavesOfAFileCoalesceAndTheLastBytesWin) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> written;
    // Records every text it is handed and blocks the first call until release is set, so saves 2
    // to 5 arrive while a write is still running; only then does it do the real atomic write.
    FileSaver::WriteFile write = [&](const std::filesystem::path& path, std::string_view text,
                                     std::filesystem::perms mode) {
        written.emplace_back(text);
        if (written.size() == 1) {
            entered.set_value();
            released.wait();
        }
        return write_file_atomically(path, text, mode);
    };
    auto bell = std::make_shared<Doorbell>();
    FileSaver saver(bell, write);

    saver.save({SavedFile::Settings, "ui.toml", "first\n", 1});
    // Waiting until the first write has begun makes sure the later saves can only queue behind it,
    // not replace it.
    entered.get_future().wait();
    for (std::uint64_t serial = 2; serial <= 5; ++serial) {
        saver.save({SavedFile::Settings, "ui.toml", "save " + std::to_string(serial) + "\n", serial});
    }
    release.set_value();
    ASSERT_TRUE(saver.wait_idle(10s));

    // Two writes, not five: saves 2, 3 and 4 were replaced while waiting, so only serials 1 and 5
    // come back as outcomes.
    EXPECT_EQ(written, (std::vector<std::string>{"first\n", "save 5\n"}));
    EXPECT_EQ(read_text("ui.toml"), "save 5\n");
    EXPECT_EQ(saver.take_outcomes(), (std::vector<FileSaved>{{SavedFile::Settings, 1, std::nullopt},
                                                             {SavedFile::Settings, 5, std::nullopt}}));
    // The bell has rung for the outcomes, and the second take_outcomes being empty shows that
    // taking them drains them.
    EXPECT_TRUE(bell->answer());
    EXPECT_TRUE(saver.take_outcomes().empty());
}

// What the runtime writes, and what update then shows of a failure.
TEST_F(Runner, SavesComeBackAsTheTicksOutcomesAndFailuresAreShown) {
    // A directory with a file's name and a file only its owner may read both make the write fail.
    std::filesystem::create_directory("folder.toml");
    std::ofstream("read-only.toml") << "kept\n";
    std::filesystem::permissions("read-only.toml", std::filesystem::perms::owner_read);
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool fails;
    };
    const Case cases[] = {
        {"a new file", "new.toml", false},
        {"a folder", "folder.toml", true},
        {"a read-only file", "read-only.toml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectRunner runner;
        AppState state;
        state.settings_file = c.path;
        // ToggleTheme yields one settings save and no message to answer at once.
        ASSERT_TRUE(runner.run(update(state, UiMessage::ToggleTheme{})).empty());
        ASSERT_TRUE(runner.finish_saves(10s));
        EXPECT_TRUE(runner.bell()->answer());

        UiMessage::Tick tick = runner.take_reports();
        ASSERT_EQ(tick.saves.size(), 1u);
        // An error is reported for exactly the failing cases; on success reason stays the empty
        // string.
        EXPECT_EQ(tick.saves[0].error.has_value(), c.fails);
        const std::string reason = tick.saves[0].error.value_or("");
        (void)update(state, std::move(tick));
        EXPECT_FALSE(state.settings_saves.pending());
        if (!c.fails) {
            EXPECT_TRUE(state.notices.empty());
            // From the default theme, one toggle leaves Light in the written file.
            EXPECT_EQ(load_ui_settings(c.path).value()->theme_mode, ThemeMode::Light);
            continue;
        }
        // A failure adds one log line, with the path and the saver's reason, and one notice whose
        // detail is that same reason.
        EXPECT_EQ(state.tech_log, std::vector<std::string>{"no se pudo escribir " + c.path.string() + ": " + reason});
        ASSERT_EQ(state.notices.size(), 1u);
        EXPECT_EQ(state.notices[0].kind, Notice::Kind::SettingsNotSaved);
        EXPECT_EQ(state.notices[0].detail, reason);
    }
    // Neither failed save replaced the folder or the read-only file's contents.
    EXPECT_TRUE(std::filesystem::is_directory("folder.toml"));
    EXPECT_EQ(read_text("read-only.toml"), "kept\n");
}

TEST_F(Runner, TheConfigurationStaysItsOwnersOnly) {
    EffectRunner runner;
    Effects effects{Effect::SaveFile{SavedFile::Config, "velorinirc.toml", "active_network = \"\"\n", 1}};
    ASSERT_TRUE(runner.run(std::move(effects)).empty());
    ASSERT_TRUE(runner.finish_saves(10s));
    EXPECT_EQ(runner.take_reports().saves, (std::vector<FileSaved>{{SavedFile::Config, 1, std::nullopt}}));
    struct stat info {};
    ASSERT_EQ(::stat("velorinirc.toml", &info), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
    // anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A runner that was closed down with saves asked still writes them.
TEST_F(Runner, ClosingWritesWhatWasAsked) {
    {
        // The runner is destroyed at the closing brace with no finish_saves call, yet the file
        // holds the save once it is gone.
        EffectRunner runner;
        (void)runner.run({Effect::SaveFile{SavedFile::Settings, "ui.toml", "last\n", 1}});
    }
    EXPECT_EQ(read_text("ui.toml"), "last\n");
}

TEST_F(Runner, ASendWithoutAWorkerIsAnswered) {
    EffectRunner runner;
    const client::SessionCommand command = client::SessionCommand::List{};
    // With no worker started, the send is refused synchronously and nothing is left over for
    // take_reports.
    EXPECT_EQ(runner.run({Effect::SendCommand{command}}),
              (std::vector<UiMessage>{UiMessage::CommandNotSent{command, "sending on a closed channel"}}));
    EXPECT_EQ(runner.take_reports(), UiMessage::Tick{});
}

// The real worker, against a port where nothing listens: it is started, takes
// a command, reports its end, and a command after that end is answered.
TEST_F(Runner, StartsTheWorkerHandsItCommandsAndAnswersOnceItEnded) {
    config::NetworkConfig network("Nowhere", config::IdentityConfig("ana", "ana", "Ana"));
    // A loopback port with nothing listening, so the connection cannot succeed.
    network.servers.emplace_back("127.0.0.1", test::unused_loopback_port(), config::TransportKind::TlsTcp);
    EffectRunner runner;
    ASSERT_TRUE(runner.run({Effect::StartWorker{network}}).empty());
    ASSERT_TRUE(runner.run({Effect::SendCommand{client::SessionCommand::Disconnect{}}}).empty());

    std::vector<WorkerEvent> reports;
    // Polls every 10 ms for up to 20 s until the last report is Finished.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto finished = [&] {
        return !reports.empty() && std::holds_alternative<WorkerEvent::Finished>(reports.back().value);
    };
    while (!finished() && std::chrono::steady_clock::now() < deadline) {
        // The worker's reports ring the runner's bell.
        if (runner.bell()->answer()) {
            for (WorkerEvent& report : runner.take_reports().reports) reports.push_back(std::move(report));
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(finished());
    // This reason shows the Disconnect command sent right after start reached the worker.
    EXPECT_EQ(std::get<WorkerEvent::Finished>(reports.back().value).reason, "disconnect requested");

    const client::SessionCommand list = client::SessionCommand::List{};
    // Once the worker has ended, a send is answered just as if no worker had been started.
    EXPECT_EQ(runner.run({Effect::SendCommand{list}}),
              (std::vector<UiMessage>{UiMessage::CommandNotSent{list, "sending on a closed channel"}}));
    // Let go, it reports nothing more.
    ASSERT_TRUE(runner.run({Effect::StopWorker{}}).empty());
    EXPECT_TRUE(runner.take_reports().reports.empty());
}

}  // namespace
}  // namespace velorin::gui
