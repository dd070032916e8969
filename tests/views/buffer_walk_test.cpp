// A seeded random walk over what happens to buffers, driven as the user and
// the server drive it: joins, parts, kicks, closes, conversations, refusals,
// a lost link and the worker's end, with names in several spellings. After
// every step the sidebar as drawn, Ctrl+Tab and buffer_exists must tell the
// same buffers, once per name, and no name may stand in two states at once.

#include "bin/gui/buffers.hpp"
#include "bin/gui/keyboard.hpp"
#include "bin/gui/update.hpp"
#include "bin/gui/views/sidebar.hpp"
#include "client/state/client_state.hpp"
#include "client/state/snapshot.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace velorin::gui {
namespace {

using namespace velorin::gui::testing;
using El = ui::Element<UiMessage>;
namespace ev = client::event;

// Spellings of three channels and two people under RFC 1459's mapping.
const std::vector<std::string> channel_spellings = {"#a", "#A", "#room-1", "#ROOM-1", "#c[1]", "#C{1}"};
const std::vector<std::string> nick_spellings = {"bob", "BOB", "Bob", "amy[", "AMY{"};
constexpr const char* own_nick = "me";

// The buffers the sidebar draws, in its order: every entry's select button.
std::vector<BufferKey> sidebar_buffers(const AppState& state) {
    const El sidebar = view_sidebar(state);
    std::vector<BufferKey> keys;
    for (const ui::Node* button : all_of(sidebar.node(), ui::NodeKind::Button)) {
        const std::optional<UiMessage> message = press(sidebar, *button);
        if (!message) continue;
        if (const auto* select = std::get_if<UiMessage::SelectBuffer>(&message->value)) keys.push_back(select->key);
    }
    return keys;
}

class BufferWalk {
public:
    explicit BufferWalk(unsigned seed) : random_(seed) {
        state_ = english_state();
        state_.worker_running = true;
        client::apply_event(client_, ev::Registered{own_nick, "welcome"}, std::nullopt);
    }

    void step() {
        switch (pick(12)) {
            case 0: user(UiMessage::JoinChannel{any(channel_spellings)}); break;
            case 1: user(UiMessage::CloseBuffer{BufferKey::channel(any(channel_spellings))}); break;
            case 2: user(UiMessage::CloseBuffer{BufferKey::private_chat(any(nick_spellings))}); break;
            case 3: user(UiMessage::OpenPrivate{any(nick_spellings)}); break;
            case 4: user(UiMessage::SelectBuffer{any_key()}); break;
            case 5: user(UiMessage::Event{ui::KeyEvent{ui::Key::Tab, {}, ui::Modifiers{.control = true}, false}}); break;
            case 6: server(ev::UserJoined{own_nick, any(channel_spellings)}); break;
            case 7: server(ev::UserParted{own_nick, any(channel_spellings), std::nullopt}); break;
            case 8: server(ev::UserKicked{any(channel_spellings), "op", own_nick, std::string("out")}); break;
            case 9: server(ev::PrivateMessage{any(nick_spellings), "hi", own_nick}); break;
            case 10: server(ev::JoinFailed{any(channel_spellings), 474, "Cannot join channel (+b)"}); break;
            case 11:
                if (pick(2) == 0) {
                    client::mark_connection_lost(client_, "server closed connection");
                    client::apply_event(client_, ev::Registered{own_nick, "welcome"}, std::nullopt);
                    report({WorkerEvent::Snapshot{client::build_snapshot(client_)}});
                } else {
                    report({WorkerEvent::Finished{"disconnect requested"}});
                    state_.worker_running = true;
                }
                break;
        }
    }

    void check() const {
        const std::vector<BufferKey> visible = state_.buffers.visible(state_.snapshot);
        EXPECT_EQ(sidebar_buffers(state_), visible);
        EXPECT_TRUE(state_.buffers.consistent());

        const client::CaseMapping mapping = state_.snapshot.case_mapping;
        for (std::size_t i = 0; i < visible.size(); ++i) {
            EXPECT_TRUE(buffer_exists(state_, visible[i])) << visible[i].name;
            for (std::size_t j = i + 1; j < visible.size(); ++j) {
                EXPECT_FALSE(visible[i].kind == visible[j].kind &&
                             client::same_name(mapping, visible[i].name, visible[j].name))
                    << visible[i].name << " and " << visible[j].name;
            }
        }
        // Every spelling of a shown buffer finds it; no other name does.
        for (const BufferKey& key : all_keys()) {
            const bool shown = std::ranges::any_of(visible, [&](const BufferKey& v) {
                return v.kind == key.kind && client::same_name(mapping, v.name, key.name);
            });
            EXPECT_EQ(buffer_exists(state_, key), shown) << key.name;
        }
        if (state_.active_buffer) {
            EXPECT_NE(std::ranges::find(visible, *state_.active_buffer), visible.end()) << state_.active_buffer->name;
        } else {
            EXPECT_TRUE(visible.empty());
        }

        // Ctrl+Tab from the first entry walks the sidebar's entries in order.
        if (visible.empty()) return;
        AppState cycling = state_;
        cycling.active_buffer = visible.front();
        std::vector<BufferKey> walked;
        for (std::size_t i = 0; i < visible.size(); ++i) {
            cycle_buffer(cycling, 1);
            walked.push_back(*cycling.active_buffer);
        }
        std::vector<BufferKey> expected(visible.begin() + 1, visible.end());
        expected.push_back(visible.front());
        EXPECT_EQ(walked, expected);
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    const std::string& any(const std::vector<std::string>& names) { return names[pick(names.size())]; }
    BufferKey any_key() {
        return pick(2) == 0 ? BufferKey::channel(any(channel_spellings)) : BufferKey::private_chat(any(nick_spellings));
    }
    static std::vector<BufferKey> all_keys() {
        std::vector<BufferKey> keys;
        for (const std::string& name : channel_spellings) keys.push_back(BufferKey::channel(name));
        for (const std::string& nick : nick_spellings) keys.push_back(BufferKey::private_chat(nick));
        return keys;
    }

    // What the user does reaches the worker; the server answers later, or not.
    void user(UiMessage message) { (void)update(state_, std::move(message)); }

    // The server's line, applied as the session does, reported as the worker does.
    void server(client::ClientEvent event) {
        client::apply_event(client_, event, std::nullopt);
        report({WorkerEvent::Events{{std::move(event)}}, WorkerEvent::Snapshot{client::build_snapshot(client_)}});
    }

    void report(std::vector<WorkerEvent> reports) {
        (void)update(state_, UiMessage::Tick{std::move(reports), {}});
    }

    std::mt19937 random_;
    AppState state_;
    client::ClientState client_ = client::new_client_state();
};

TEST(BufferWalk, TheSidebarCtrlTabAndBufferExistsAgreeAtEveryStep) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        BufferWalk walk(seed);
        for (int step = 0; step < 150; ++step) {
            walk.step();
            walk.check();
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace velorin::gui
