// Every label of the window, drawn with the real fonts, in every language,
// both densities, at the default and the minimum window size, at the default
// text sizes and the largest the settings' steppers reach: whole (no cut line,
// no line more than its box holds) and inside the panels that hold it, and
// every button reachable.

#include "views_qt/window_scene.hpp"
#include "views/configured_state.hpp"

#include "bin/gui/translations.hpp"
#include "bin/gui/server_form.hpp"
#include "bin/gui/settings.hpp"
#include "config/records.hpp"
#include "config/store.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace velorin::gui::testing {
namespace {

using ui::qt::ButtonView;
using ui::qt::ScrollView;
using ui::qt::TextView;

AppState configured(Language language, UiDensity density) { return configured_state(language, density); }

// Connected to a channel, with the channel list open and a join pending: the
// controls of a session and the longest state words.
AppState online(Language language, UiDensity density, Workers& workers) {
    AppState state = configured(language, density);
    workers.attach(state);
    state.link_state = LinkState::Reconnecting;
    client::ChannelState channel = testing::channel("#velorin", {"alice", "bob", "velorin_user"}, 3);
    channel.topic = "Velorin development";
    state.snapshot = snapshot_of({std::move(channel)}, {testing::conversation("alice", 2)}, "velorin_user");
    state.snapshot.channel_list.push_back(client::ChannelListEntry{"#helpdesk", "Ask here", 40});
    state.snapshot.channel_list.push_back(client::ChannelListEntry{"#velorin", "Velorin development", 3});
    state.buffers.open_private("alice");
    state.buffers.join_asked("#helpdesk");
    state.buffers.count_lines(BufferKey::private_chat("alice"), Activity{2, 1});
    state.active_buffer = BufferKey::channel("#velorin");
    state.channel_list_open = true;
    state.log_panel_open = true;
    return state;
}

// Waiting to reconnect after an untrusted certificate, with a settings file
// that could not be saved: the welcome card and the status bar tell both.
AppState failing(Language language, UiDensity density, Workers& workers) {
    AppState state = configured(language, density);
    workers.attach(state);
    state.link_state = LinkState::Reconnecting;
    state.notices = {
        Notice{Notice::Kind::SettingsNotSaved, "Permission denied", "1700000000", {}},
        Notice{Notice::Kind::ConnectionFailed,
               "transport error: tls handshake error: certificate verify failed: self-signed certificate",
               "1700000042", 30},
    };
    return state;
}

struct Scene {
    const char* name;
    AppState (*make)(Language, UiDensity, Workers&);
    // The dialogs keep their sizes in both densities; the window below them is the idle one.
    bool follows_density = true;
};

const Scene scenes[] = {
    {"idle", [](Language l, UiDensity d, Workers&) { return configured(l, d); }},
    {"online", &online},
    {"failing", &failing},
    {"idle_light",
     [](Language l, UiDensity d, Workers&) {
         AppState s = configured(l, d);
         s.theme_mode = ThemeMode::Light;
         return s;
     }},
    {"settings",
     [](Language l, UiDensity d, Workers&) {
         AppState s = configured(l, d);
         s.settings_open = true;
         return s;
     },
     false},
    {"settings_light",
     [](Language l, UiDensity d, Workers&) {
         AppState s = configured(l, d);
         s.settings_open = true;
         s.theme_mode = ThemeMode::Light;
         return s;
     },
     false},
    {"server_editor",
     [](Language l, UiDensity d, Workers&) {
         AppState s = configured(l, d);
         s.server_editor_open = true;
         return s;
     },
     false},
    {"about",
     [](Language l, UiDensity d, Workers&) {
         AppState s = configured(l, d);
         s.about_open = true;
         return s;
     },
     false},
};

// Whether a widget lies inside every widget above it, up to the window; inside
// a scroll area the content may run below and above its view, not beside it.
bool held_by_its_panels(QWidget* w, QWidget* window) {
    ScrollView* scroll = nullptr;
    for (QWidget* up = w->parentWidget(); up && up != window && !scroll; up = up->parentWidget()) {
        scroll = qobject_cast<ScrollView*>(up);
    }
    for (QWidget* child = w; child != window; child = child->parentWidget()) {
        const QRect r = child->geometry();
        const QRect p = child->parentWidget()->rect();
        if (r.left() < p.left() || r.right() > p.right()) return false;
        const bool scrolled = scroll && scroll->isAncestorOf(child);
        if (!scrolled && (r.top() < p.top() || r.bottom() > p.bottom())) return false;
    }
    return true;
}

std::string problem(const char* what, QWidget* w, const QString& text) {
    const QRect g = w->geometry();
    return std::string(what) + " \"" + text.left(40).toStdString() + "\" " + std::to_string(g.width()) + "x" +
           std::to_string(g.height());
}

std::vector<std::string> problems(WindowScene& scene) {
    std::vector<std::string> out;
    for (TextView* t : scene.all<TextView>()) {
        const float step = static_cast<float>(t->drawn_font().pixelSize()) * ui::kLineHeightFactor;
        if (t->widest_line() > static_cast<float>(t->width())) out.push_back(problem("cut", t, t->text()));
        // A box is its lines' height rounded to whole pixels.
        if (static_cast<float>(t->drawn_lines()) * step > static_cast<float>(t->height()) + 1) {
            out.push_back(problem(("lines clipped: " + std::to_string(t->drawn_lines())).c_str(), t, t->text()));
        }
        if (!held_by_its_panels(t, &scene.window())) out.push_back(problem("outside its panel", t, t->text()));
        // A label that gives way keeps whole words: it ends where the text does or before a space.
        const QString drawn = t->drawn_text();
        if (!t->text().startsWith(drawn) || (drawn.size() < t->text().size() && !drawn.isEmpty() &&
                                             t->text()[drawn.size()] != QLatin1Char(' '))) {
            out.push_back(problem(("cut inside a word: " + drawn.toStdString()).c_str(), t, t->text()));
        }
    }
    for (ButtonView* b : scene.all<ButtonView>()) {
        QString label;
        for (TextView* t : b->findChildren<TextView*>()) label += t->text();
        if (b->width() <= 0 || b->height() <= 0 || !held_by_its_panels(b, &scene.window())) {
            out.push_back(problem("button out of reach", b, label));
        }
    }
    return out;
}

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

class WindowFit : public ::testing::TestWithParam<Scene> {};

TEST_P(WindowFit, EveryLabelIsWholeInEveryLanguageDensityAndWindowSize) {
    const Scene& scene = GetParam();
    std::vector<UiDensity> densities{UiDensity::Compact};
    if (scene.follows_density) densities.push_back(UiDensity::Normal);
    for (Language language : all_languages) {
        for (UiDensity density : densities) {
            for (ui::Size size : {window_size, window_min_size}) {
                for (bool largest : {false, true}) {
                    SCOPED_TRACE(std::string(language_name(language)) +
                                 (density == UiDensity::Normal ? ", normal, " : ", compact, ") +
                                 std::to_string(static_cast<int>(size.width)) + (largest ? ", largest text" : ""));
                    Workers workers;
                    WindowScene shown(
                        [&] {
                            AppState state = scene.make(language, density, workers);
                            if (largest) {
                                state.ui.ui_font_size = ui_font_sizes.max;
                                state.ui.chat_font_size = chat_font_sizes.max;
                            }
                            return state;
                        },
                        size);
                    std::vector<std::string> found = problems(shown);
                    std::string report;
                    for (std::size_t i = 0; i < found.size() && i < 6; ++i) report += found[i] + "\n";
                    EXPECT_EQ(report, "");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, WindowFit, ::testing::ValuesIn(scenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velorin::gui::testing
