// Panels of the real window that keep to their newest line or hold very long
// lines, drawn offscreen with the real fonts.

#include "support/snapshots.hpp"
#include "views_qt/window_scene.hpp"

#include "support/test_certificates.hpp"
#include "ui/defaults.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velorin::gui::testing {
namespace {

using ui::qt::ScrollView;
using ui::qt::TextView;

// Whether the whole widget lies in the visible part of the scroll area.
bool in_view(QWidget* w, ScrollView* scroll) {
    return w && scroll->rect().contains(QRect(w->mapTo(scroll, QPoint(0, 0)), w->size()));
}

ScrollView* scroll_holding(TextView* t) {
    for (QWidget* up = t; up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<ScrollView*>(up)) return scroll;
    }
    return nullptr;
}

// Runs a test in a fresh folder: a settings change writes the settings file there.
class InTempFolder {
public:
    InTempFolder() : was_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
    ~InTempFolder() { std::filesystem::current_path(was_); }
    InTempFolder(const InTempFolder&) = delete;
    InTempFolder& operator=(const InTempFolder&) = delete;

private:
    test::TempFolder folder_;
    std::filesystem::path was_;
};

TEST(DrawnLogPanel, OpensAtItsNewestLineAndShowsTheLinesTheSettingAsksFor) {
    InTempFolder here;
    for (LogDetail detail : {LogDetail::Minimal, LogDetail::Normal, LogDetail::Verbose}) {
        SCOPED_TRACE(static_cast<int>(detail));
        WindowScene scene(
            [detail] {
                AppState state;
                state.ui.language = Language::English;
                state.ui.log_detail = detail;
                for (int i = 0; i < 40; ++i) state.tech_log.push_back("log line " + std::to_string(i));
                return state;
            },
            window_size);
        ASSERT_FALSE(scene.text("log line 39"));
        ASSERT_TRUE(scene.button("Technical log v"));
        QTest::mouseClick(scene.button("Technical log v"), Qt::LeftButton);
        QApplication::processEvents();

        TextView* newest = scene.text("log line 39");
        ASSERT_TRUE(newest);
        ScrollView* scroll = scroll_holding(newest);
        ASSERT_TRUE(scroll);
        EXPECT_TRUE(in_view(newest, scroll));
        // As many whole lines as the setting shows, the newest last.
        const std::size_t wanted = visible_log_lines(detail);
        for (std::size_t i = 40 - wanted; i < 40; ++i) {
            EXPECT_TRUE(in_view(scene.text(QStringLiteral("log line %1").arg(i)), scroll)) << i;
        }
    }
}

TEST(DrawnChatArea, FiveLinesOfA900KBWordEachAreShownCut) {
    const std::string word(900 * 1024, 'w');
    Workers workers;
    WindowScene scene(
        [&] {
            AppState state;
            workers.attach(state);
            client::ChannelState channel("#flood");
            for (int i = 0; i < 5; ++i) {
                channel.push_channel_message("flooder", word, false, false, client::LineKind::Other, "1700000000");
            }
            velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
            state.active_buffer = BufferKey::channel("#flood");
            return state;
        },
        window_size);
    int bodies = 0;
    for (TextView* t : scene.all<TextView>()) {
        if (!t->text().startsWith(QLatin1String("wwww"))) continue;
        ++bodies;
        // What is laid out and drawn is bounded by the cut, not by the line.
        EXPECT_EQ(static_cast<std::size_t>(t->text().size()), ui::kMaxShownTextLength + 1);
        EXPECT_TRUE(t->text().endsWith(QChar(0x2026)));
        EXPECT_LE(t->widest_line(), static_cast<float>(t->width()));
    }
    // The newest is in view at least; the others may lie above it.
    EXPECT_GE(bodies, 1);
}

TEST(DrawnSidebar, TwentyThousandChannelsShowWhereverTheListIsScrolled) {
    WindowScene scene(
        [] {
            AppState state;
            state.ui.language = Language::English;
            client::SharedList<client::ChannelState>::Block block;
            for (int i = 0; i < 20000; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "#c%05d", i);
                block.push_back(std::make_shared<client::ChannelState>(name));
            }
            state.snapshot.channels = client::SharedList<client::ChannelState>(std::move(block));
            return state;
        },
        window_size);
    TextView* first = scene.text("#c00000");
    ASSERT_TRUE(first);
    ScrollView* sidebar = scroll_holding(first);
    ASSERT_TRUE(sidebar);
    // Only what is near the view has widgets.
    EXPECT_LT(scene.all<TextView>().size(), 2000u);

    // The scrollable tells the view where it stands, and the rows there appear.
    for (int value : {sidebar->bar()->maximum(), sidebar->bar()->maximum() / 2}) {
        sidebar->bar()->setValue(value);
        QTest::qWait(20);
        QApplication::processEvents();
        bool shown = false;
        for (TextView* t : scene.all<TextView>()) {
            if (t->text().startsWith("#c") && in_view(t, sidebar)) shown = true;
        }
        EXPECT_TRUE(shown) << value;
        EXPECT_FALSE(in_view(scene.text("#c00000"), sidebar));
    }
    sidebar->bar()->setValue(sidebar->bar()->maximum());
    QTest::qWait(20);
    QApplication::processEvents();
    EXPECT_TRUE(in_view(scene.text("#c19999"), sidebar));
}

}  // namespace
}  // namespace velorin::gui::testing
