#pragma once

#include "support/snapshots.hpp"
#include "bin/gui/app_state.hpp"
#include "bin/gui/update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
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

// The commands among update's effects, in order.
inline std::vector<client::SessionCommand> commands_of(const Effects& effects) {
    std::vector<client::SessionCommand> commands;
    for (const Effect& effect : effects) {
        if (const auto* send = std::get_if<Effect::SendCommand>(&effect.value)) commands.push_back(send->command);
    }
    return commands;
}

// The saves among update's effects, in order.
inline std::vector<Effect::SaveFile> saves_of(const Effects& effects) {
    std::vector<Effect::SaveFile> saves;
    for (const Effect& effect : effects) {
        if (const auto* save = std::get_if<Effect::SaveFile>(&effect.value)) saves.push_back(*save);
    }
    return saves;
}

// Stands in for the runtime and its worker: what update asks to send is kept
// as values, and reports reach update as the tick would carry them.
struct FakeWorker {
    std::vector<client::SessionCommand> sent;
    std::vector<WorkerEvent> reports;

    // Every command the GUI has sent since the last call.
    std::vector<client::SessionCommand> received() { return std::exchange(sent, {}); }

    void send(WorkerEvent event) { reports.push_back(std::move(event)); }

    // The tick that carries every report sent so far.
    UiMessage::Tick tick() { return UiMessage::Tick{std::exchange(reports, {}), {}}; }

    // Runs update, keeping the commands of its effects; returns all of them.
    Effects run(AppState& state, UiMessage message) {
        Effects effects = update(state, std::move(message));
        for (client::SessionCommand& command : commands_of(effects)) sent.push_back(std::move(command));
        return effects;
    }
};

// A worker that runs and is connected.
inline FakeWorker attach_fake_worker(AppState& state) {
    state.worker_running = true;
    state.link_state = LinkState::Connected;
    return FakeWorker{};
}

// The channels the sidebar shows as on their way, sorted.
inline std::vector<std::string> joining_channels(const AppState& state) {
    std::vector<std::string> names;
    state.buffers.for_each_visible(state.snapshot, [&](const VisibleBuffer& buffer) {
        if (buffer.kind == BufferKind::Channel && buffer.standing == ChannelStanding::Joining) {
            names.emplace_back(buffer.name);
        }
    });
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the sidebar shows the buffer.
inline bool shows(const AppState& state, const BufferKey& key) { return state.buffers.exists(state.snapshot, key); }

// Runs update where the test looks only at the state.
inline void apply(AppState& state, UiMessage message) { (void)update(state, std::move(message)); }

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
        test::add_sorted(snapshot.private_chats, std::move(c));
    }
    snapshot.nick = std::move(nick);
    return snapshot;
}

}  // namespace velorin::gui::testing
