// Dialogs over the real window, drawn offscreen: a dialog adds and takes away
// only its own widgets, and keeps the keys from what it covers.

#include "views_qt/window_scene.hpp"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace velorin::gui::testing {
namespace {

// Collected into a set ordered by address, so std::includes and == can compare the window at two
// moments.
std::set<QWidget*> shown(ui::qt::Window& window) {
    const auto all = ui::qt::testing::shown_widgets<QWidget>(&window);
    return {all.begin(), all.end()};
}

TEST(DrawnDialogs, OpeningAndClosingTheSettingsKeepsTheWidgetsUnderThem) {
    WindowScene scene(
        [] {
            AppState state;
            state.ui.language = Language::English;
            for (int i = 0; i < 30; ++i) state.tech_log.push_back("log line " + std::to_string(i));
            return state;
        },
        window_size);
    scene.window().show();
    scene.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window()));
    QLineEdit* input = nullptr;
    // The conditional keeps the first InputView's line edit and ignores any later ones.
    for (auto* view : scene.all<ui::qt::InputView>()) input = input ? input : view->line_edit();
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // Waits up to 2000 ms for focus, so the later check that the dialog took focus away means
    // something.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, 2000));

    const std::set<QWidget*> before = shown(scene.window());
    // A QPointer becomes null when its widget is destroyed, so after the dialog closes these show
    // whether any widget under it was deleted.
    std::vector<QPointer<QWidget>> kept(before.begin(), before.end());

    ui::qt::ButtonView* open = scene.button("Settings");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(scene.state().settings_open);
    // Events are processed so the widgets of the new state are shown before they are collected.
    QApplication::processEvents();
    const std::set<QWidget*> with_dialog = shown(scene.window());
    EXPECT_TRUE(std::includes(with_dialog.begin(), with_dialog.end(), before.begin(), before.end()))
        << "a widget under the dialog was taken away";
    EXPECT_GT(with_dialog.size(), before.size());
    // Typing while the dialog is open reaches no input under it.
    EXPECT_FALSE(input->hasFocus());

    ui::qt::ButtonView* close = scene.button("Close");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_FALSE(scene.state().settings_open);
    QApplication::processEvents();
    for (const QPointer<QWidget>& w : kept) EXPECT_FALSE(w.isNull()) << "a widget under the dialog was deleted";
    // The set after closing must equal the one before, so the dialog took away exactly what it
    // added.
    EXPECT_EQ(shown(scene.window()), before);
}

}  // namespace
}  // namespace velorin::gui::testing
