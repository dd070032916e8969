// The application value the program runs: its window, its icon and its boot
// from the two files it is given.

#include "bin/gui/application.hpp"

#include "support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace velorin::e2e {
namespace {

struct Pixel {
    std::uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

Pixel at(const ui::Icon& icon, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &icon.rgba[(std::size_t{y} * icon.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(Application, OpensA1280By820WindowWithItsIcon) {
    const auto app = gui::make_application("velorinirc-ui.toml", "velorinirc.toml");
    EXPECT_EQ(app.window.size, (ui::Size{1280, 820}));
    EXPECT_EQ(app.window.min_size, (ui::Size{980, 620}));
    ASSERT_TRUE(app.window.icon);
    const ui::Icon& icon = *app.window.icon;
    EXPECT_EQ(icon.width, 256u);
    EXPECT_EQ(icon.height, 256u);
    EXPECT_EQ(icon.rgba.size(), 262144u);
    EXPECT_TRUE(icon.valid());
    // A rounded mark: the corners are clear, the tile is opaque violet and the
    // bubble in it white.
    for (auto [x, y] : {std::pair{0u, 0u}, {255u, 0u}, {0u, 255u}, {255u, 255u}, {12u, 12u}}) {
        EXPECT_EQ(at(icon, x, y).a, 0) << x << "," << y;
    }
    const Pixel tile = at(icon, 128, 230);
    EXPECT_EQ(tile.a, 255);
    EXPECT_GT(tile.b, tile.g);
    EXPECT_EQ(at(icon, 70, 90), (Pixel{255, 255, 255, 255}));
    // The dots of the bubble are cut out of it in the tile's colour.
    EXPECT_LT(at(icon, 128, 116).g, 200);
    // Edges are smoothed: some pixels are partly covered.
    bool partial = false;
    for (std::uint32_t x = 0; x < 256 && !partial; ++x) {
        const auto a = at(icon, x, 10).a;
        partial = a > 0 && a < 255;
    }
    EXPECT_TRUE(partial);
}

TEST(Application, BootsFromTheFilesItIsGiven) {
    test::TempFolder folder;
    const auto config = folder.path() / "velorinirc.toml";
    auto app = gui::make_application(folder.path() / "velorinirc-ui.toml", config);
    const gui::AppState state = app.boot();
    // No files: the default configuration is written where the program was told.
    EXPECT_TRUE(std::filesystem::exists(config));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "velorinirc-ui.toml"));
    EXPECT_EQ(state.selected_network, "Nimbrel");
    EXPECT_EQ(app.title(state), "VelorinIRC \u2014 Nimbrel");
    EXPECT_EQ(app.theme(state).name, "Velorin Dark");
    // No worker yet: keys only, no tick.
    EXPECT_TRUE(app.subscription(state).keyboard);
    EXPECT_FALSE(app.subscription(state).tick);
    // Key presses and the timer reach update as the application's own messages.
    EXPECT_EQ(app.tick(), gui::UiMessage(gui::UiMessage::Tick{}));
    const ui::KeyEvent tab{ui::Key::Tab, "", {}, false};
    EXPECT_EQ(app.key_event(tab), gui::UiMessage(gui::UiMessage::Event{tab}));
}

}  // namespace
}  // namespace velorin::e2e
