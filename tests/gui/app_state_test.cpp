/*
 * Checks that AppState, BufferKey and UiMessage behave as values. A default AppState starts with
 * nothing loaded or shown, the default server form and the Dark theme. States compare field by
 * field, so a test can prove that update left a state unchanged. BufferKey and UiMessage compare
 * both their kind and their payload.
 */
#include "bin/gui/app_state.hpp"

#include "app_test_support.hpp"
#include "bin/gui/update.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

TEST(AppState, StartsWithNothingShownAndTheDefaultForm) {
    const AppState state;
    EXPECT_FALSE(state.config.has_value());
    EXPECT_FALSE(state.selected_network.has_value());
    EXPECT_FALSE(state.worker_running);
    EXPECT_FALSE(state.active_buffer.has_value());
    EXPECT_EQ(state.link_state, LinkState::Disconnected);
    EXPECT_TRUE(state.tech_log.empty());
    EXPECT_EQ(state.server_form, default_server_form());
    EXPECT_EQ(state.snapshot, client::StateSnapshot{});
    EXPECT_EQ(state.completion, CompletionState{});
    EXPECT_EQ(state.ui, UiSettings{});
    EXPECT_EQ(state.theme_mode, ThemeMode::Dark);
    EXPECT_FALSE(state.log_panel_open || state.server_editor_open || state.settings_open || state.about_open ||
                 state.channel_list_open);
}

// States compare as values, so a message that changes nothing is seen to.
TEST(AppState, AnEmptyTickOrAScrollToWhereItStandsLeavesTheStateEqual) {
    AppState state;
    state.worker_running = true;
    state.snapshot = testing::snapshot_of({testing::channel("#a", {"ana"}, 3)});
    state.active_buffer = BufferKey::channel("#a");
    // The copy is the reference state: both messages below must return no effects and must leave
    // the state equal to it.
    const AppState before = state;

    EXPECT_TRUE(update(state, UiMessage::Tick{}).empty());
    // Scrolling to the offset already stored counts as a no-op, so the state must still equal the
    // copy.
    EXPECT_TRUE(update(state, UiMessage::SidebarScrolled{state.sidebar_scroll}).empty());
    EXPECT_EQ(state, before);

    // ToggleTheme changes theme_mode, which shows that the equality check notices a real change.
    testing::apply(state, UiMessage::ToggleTheme{});
    EXPECT_NE(state, before);
}

TEST(BufferKey, NamesAndKindsAreCompared) {
    // As a map key, BufferKey compares the name byte for byte and the kind separately. These three
    // inserts therefore make three entries even though they share letters.
    std::unordered_map<BufferKey, int> counts;
    counts[BufferKey::channel("#Chat")] = 1;
    counts[BufferKey::channel("#chat")] = 2;
    counts[BufferKey::private_chat("#chat")] = 3;
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at(BufferKey::channel("#Chat")), 1);
    EXPECT_NE(BufferKey::channel("bob"), BufferKey::private_chat("bob"));
}

TEST(UiMessage, ComparesKindAndPayload) {
    EXPECT_EQ(UiMessage(UiMessage::JoinChannel{"#a"}), UiMessage(UiMessage::JoinChannel{"#a"}));
    EXPECT_NE(UiMessage(UiMessage::JoinChannel{"#a"}), UiMessage(UiMessage::JoinChannel{"#b"}));
    // The payload is the same, but the messages are different alternatives of the variant, so they
    // must differ.
    EXPECT_NE(UiMessage(UiMessage::InputChanged{"#a"}), UiMessage(UiMessage::JoinInputChanged{"#a"}));
    EXPECT_NE(UiMessage(UiMessage::SelectBuffer{BufferKey::channel("x")}),
              UiMessage(UiMessage::SelectBuffer{BufferKey::private_chat("x")}));
}

}  // namespace
}  // namespace velorin::gui
