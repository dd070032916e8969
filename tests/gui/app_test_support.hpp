#pragma once

#include "support/snapshots.hpp"
#include "bin/gui/app_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace velorin::gui::testing {

// Runs a test inside a fresh temporary folder, since actions write the settings
// file into the working directory.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() /
               ("velorin-app-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// The worker's ends of a session handle, held by the test in place of a thread.
struct FakeWorker {
    Receiver<client::SessionCommand> commands;
    Sender<WorkerEvent> events;

    // Every command the GUI has sent so far.
    std::vector<client::SessionCommand> received() {
        std::vector<client::SessionCommand> all;
        while (auto command = commands.try_recv()) {
            all.push_back(std::move(*command));
        }
        return all;
    }

    void send(WorkerEvent event) { ASSERT_TRUE(events.send(std::move(event)).has_value()); }
};

inline FakeWorker attach_fake_worker(AppState& state) {
    auto [command_sender, command_receiver] = make_channel<client::SessionCommand>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    state.session = SessionHandle{std::move(command_sender), std::move(event_receiver)};
    return FakeWorker{std::move(command_receiver), std::move(event_sender)};
}

// A channel with these members and `lines` lines from its first member (or "peer").
inline client::ChannelState channel(std::string name, std::vector<std::string> members = {},
                                    std::size_t lines = 0) {
    client::ChannelState result(std::move(name));
    for (const auto& nick : members) {
        result.ensure_user(nick);
    }
    for (std::size_t i = 0; i < lines; ++i) {
        result.push_channel_message(members.empty() ? "peer" : members.front(), "line " + std::to_string(i),
                                    false, false, client::LineKind::Other, "0");
    }
    return result;
}

inline client::PrivateConversation conversation(std::string nick, std::size_t lines = 0) {
    client::PrivateConversation result(nick);
    for (std::size_t i = 0; i < lines; ++i) {
        result.push_message(nick, "line " + std::to_string(i), false, false, client::LineKind::Other, "0");
    }
    return result;
}

inline client::StateSnapshot snapshot_of(std::vector<client::ChannelState> channels,
                                         std::vector<client::PrivateConversation> chats = {},
                                         std::optional<std::string> nick = std::nullopt) {
    client::StateSnapshot snapshot;
    for (auto& c : channels) {
        test::add_sorted(snapshot.channels, std::move(c));
    }
    for (auto& c : chats) {
        snapshot.private_chats.push_back(std::move(c));
    }
    snapshot.nick = std::move(nick);
    return snapshot;
}

}  // namespace velorin::gui::testing
