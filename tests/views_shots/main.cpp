// Renders the whole window offscreen for a set of states and writes one PNG
// per state, so a person can look at what the client shows. With the real
// fonts it also lists every widget that leaves its parent, for the person to
// look at first. It fails only when a picture cannot be written.

#include "support/snapshots.hpp"
#include "views/configured_state.hpp"
#include "bin/gui/app_state.hpp"
#include "bin/gui/application.hpp"
#include "bin/gui/views/layout.hpp"
#include "bin/gui/views/theme.hpp"
#include "client/state/history.hpp"
#include "config/records.hpp"
#include "config/store.hpp"
#include "ui/application.hpp"
#include "ui/qt/window.hpp"
#include "util/bidi.hpp"
#include "util/channel.hpp"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velorin;
using namespace velorin::gui;
using client::LineKind;
using client::MessageEntry;

// A running worker, as the views see it.
void attach_session(AppState& state) { state.worker_running = true; }

// Every shot starts from the configured state of its language, and chatting and the dialog shots
// build on it.
AppState configured(Language language) { return gui::testing::configured_state(language); }

// Pairs a nick with its prefix symbols, in the form merge_names_members takes.
client::ChannelUser member(std::string nick, std::string prefixes) { return {std::move(nick), std::move(prefixes)}; }

// Builds a connected session in #velorin with members of each prefix, message and event lines, a
// second channel, and a private chat with alice. It also adds a pending join, line counts on the
// other buffers and an open log panel. This is the busy window most shots start from.
AppState chatting(Language language) {
    AppState state = configured(language);
    attach_session(state);
    state.link_state = LinkState::Connected;

    client::ChannelState channel("#velorin");
    channel.topic = "Velorin development: releases, bugs and a long topic that has to wrap cleanly inside the panel";
    channel.merge_names_members({member("alice", "@"), member("carol", "@+"), member("bob", "+"),
                                 member("velorin_user", ""), member("dave", ""), member("erin", "~")});
    channel.push_channel_message("alice", "Welcome to the development channel!", false, false, LineKind::Other,
                                 "1700000000");
    channel.push_channel_message("velorin_user", "Thanks, glad to be here.", false, false, LineKind::Own,
                                 "1700000042");
    channel.push_channel_message("bob", "waves at everyone", false, true, LineKind::Other, "1700000100");
    channel.push_channel_message("ChanServ", "This channel is logged.", true, false, LineKind::Other, "1700000160");
    channel.push_channel_message("carol", "velorin_user: could you review the theme change?", false, false,
                                 LineKind::Other, "2024-05-01T09:08:07.123Z");
    // The line is built past 400 characters and then cut to exactly 400, so it may end inside a
    // word.
    std::string long_line;
    while (long_line.size() < 400) long_line += "a long message that wraps across the chat area ";
    long_line.resize(400);
    channel.push_channel_message("dave", long_line, false, false, LineKind::Other, "1700000300");
    channel.push_line(client::new_event_line(client::LineEvent::Join, "erin", {}, "1700000600"));
    channel.push_line(client::new_event_line(client::LineEvent::Topic, "alice", "Velorin development", "1700000660"));

    client::ChannelState rust("#rust");
    rust.merge_names_members({member("ferris", "@")});
    rust.push_channel_message("ferris", "hi", false, false, LineKind::Other, "1700000000");

    client::PrivateConversation alice("alice");
    alice.push_message("alice", "hey, got a minute?", false, false, LineKind::Other, "1700000500");
    alice.push_message("velorin_user", "sure, what's up?", false, false, LineKind::Own, "1700000530");

    velorin::test::add_sorted(state.snapshot.channels, std::move(rust));
    velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
    state.snapshot.private_chats.push_back(std::move(alice));
    state.snapshot.nick = "velorin_user";
    state.buffers.open_private("alice");
    state.buffers.join_asked("#helpdesk");

    const BufferKey velorin = BufferKey::channel("#velorin");
    state.buffers.count_lines(BufferKey::channel("#rust"), Activity{3, 0});
    state.buffers.count_lines(BufferKey::private_chat("alice"), Activity{2, 1});
    state.active_buffer = velorin;
    state.tech_log.push_back(">> PRIVMSG #velorin :Thanks, glad to be here.");
    state.tech_log.push_back("<< :alice!a@host PRIVMSG #velorin :Welcome to the development channel!");
    state.log_panel_open = true;
    return state;
}

// Names from outside that would turn the client's own sentences around
// unless isolated: an override in a nick, an Arabic nick, a Hebrew reason.
AppState with_hostile_names(Language language, bool in_private) {
    // Starts from the busy state and adds names and reasons that carry a right-to-left override or
    // a right-to-left script, both in #velorin and in a new private chat.
    AppState state = chatting(language);
    const std::string rtl = "rtlnick\u202E";
    // The channel is copied out, changed and put back with add_sorted. The loop stops right after,
    // so it never goes on stepping through the list it has just changed.
    for (const client::ChannelState& shown : state.snapshot.channels) {
        if (shown.name != "#velorin") continue;
        client::ChannelState channel = shown;
        channel.merge_names_members({member(rtl, "@"), member("عمر", "+")});
        channel.push_line(client::new_event_line(client::LineEvent::Join, rtl, {}, "1700000700"));
        channel.push_line(client::new_event_line(client::LineEvent::Join, "عمر", {}, "1700000710"));
        channel.push_channel_message(rtl, "is now a:b", false, true, LineKind::Other, "1700000720");
        channel.push_line(client::new_event_line(client::LineEvent::NickChange, "عمر", {}, "1700000730", "omar"));
        channel.push_line(client::new_event_line(client::LineEvent::Part, "omar", "שלום לכולם", "1700000740"));
        // The kick reason opens with a closing isolate mark and ends with an override.
        channel.push_line(client::new_event_line(client::LineEvent::Kick, rtl, "\u2069spam\u202E", "1700000750", "dave"));
        channel.push_line(client::new_event_line(client::LineEvent::Topic, rtl, "مرحبا bienvenue", "1700000760"));
        velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
        break;
    }
    client::PrivateConversation hostile(rtl);
    hostile.push_message(rtl, "hello there", false, false, LineKind::Other, "1700000800");
    hostile.push_message(rtl, "waves", false, true, LineKind::Other, "1700000810");
    hostile.push_line(client::new_event_line(client::LineEvent::Quit, rtl, "\u202Eeyb", "1700000820"));
    state.snapshot.private_chats.push_back(std::move(hostile));
    state.buffers.open_private(rtl);
    // in_private chooses whether the shot shows #velorin or the private chat with the hostile
    // nick.
    if (in_private) state.active_buffer = BufferKey::private_chat(rtl);
    // The log line isolates both names itself with isolate_bidi.
    state.tech_log.push_back("* " + velorin::isolate_bidi(rtl) + " ha entrado en " + velorin::isolate_bidi("#velorin"));
    return state;
}

// A shot is a file name and the state to render. main reads "min_size" anywhere in the name as the
// minimum window size and a "_top_bar" ending as a crop to the top 140 pixels, so the name decides
// how the shot is taken.
struct Shot {
    std::string name;
    std::function<AppState()> make;
};

// The three shots with "min_size" in their names get the minimum window size from the name alone;
// their states hold nothing about size.
std::vector<Shot> shots() {
    return {
        {"welcome_dark", [] { return configured(Language::Spanish); }},
        {"welcome_light",
         [] {
             AppState s = configured(Language::Spanish);
             s.theme_mode = ThemeMode::Light;
             return s;
         }},
        {"channel", [] { return chatting(Language::English); }},
        {"channel_light",
         [] {
             AppState s = chatting(Language::English);
             s.theme_mode = ThemeMode::Light;
             return s;
         }},
        {"private_chat",
         [] {
             AppState s = chatting(Language::English);
             s.active_buffer = BufferKey::private_chat("alice");
             return s;
         }},
        {"settings",
         [] {
             AppState s = chatting(Language::English);
             s.settings_open = true;
             return s;
         }},
        {"server_editor",
         [] {
             AppState s = configured(Language::English);
             s.server_editor_open = true;
             return s;
         }},
        {"about",
         [] {
             AppState s = configured(Language::English);
             s.about_open = true;
             return s;
         }},
        {"channel_list",
         [] {
             AppState s = chatting(Language::English);
             s.channel_list_open = true;
             s.channel_filter = "ve";
             // Each tuple is name, users, topic, while ChannelListEntry takes name, topic, users.
             // Two of the four names contain the filter text "ve".
             for (auto [name, users, topic] : {std::tuple{"#helpdesk", 40u, "Ask your questions here"},
                                               std::tuple{"#rust", 1200u, "The Rust language"},
                                               std::tuple{"#velorin", 6u, "Velorin development"},
                                               std::tuple{"#vegetables", 12u, "Green things"}}) {
                 s.snapshot.channel_list.push_back(client::ChannelListEntry{name, topic, users});
             }
             return s;
         }},
        {"welcome_japanese", [] { return configured(Language::Japanese); }},
        {"welcome_chinese", [] { return configured(Language::Chinese); }},
        {"welcome_russian", [] { return configured(Language::Russian); }},
        // The dialogs and a busy channel in the scripts and the longer words of other languages.
        {"settings_russian_light",
         [] {
             AppState s = configured(Language::Russian);
             s.theme_mode = ThemeMode::Light;
             s.settings_open = true;
             return s;
         }},
        {"server_editor_japanese",
         [] {
             AppState s = configured(Language::Japanese);
             s.server_editor_open = true;
             return s;
         }},
        {"about_chinese",
         [] {
             AppState s = configured(Language::Chinese);
             s.about_open = true;
             return s;
         }},
        {"channel_chinese_light",
         [] {
             AppState s = chatting(Language::Chinese);
             s.theme_mode = ThemeMode::Light;
             return s;
         }},
        {"channel_russian", [] { return chatting(Language::Russian); }},
        {"channel_min_size", [] { return chatting(Language::Spanish); }},
        {"channel_min_size_normal",
         [] {
             AppState s = chatting(Language::German);
             s.ui.density = UiDensity::Normal;
             return s;
         }},
        {"channel_russian_min_size", [] { return chatting(Language::Russian); }},
        // Hostile and right-to-left names inside the client's sentences, titles and placeholder.
        {"bidi_channel_dark", [] { return with_hostile_names(Language::English, false); }},
        {"bidi_private_light",
         [] {
             AppState s = with_hostile_names(Language::English, true);
             s.theme_mode = ThemeMode::Light;
             return s;
         }},
        {"bidi_channel_japanese_light",
         [] {
             AppState s = with_hostile_names(Language::Japanese, false);
             s.theme_mode = ThemeMode::Light;
             return s;
         }},
        {"bidi_private_chinese", [] { return with_hostile_names(Language::Chinese, true); }},
        // A refused paste and lines waiting to be sent, by the composer and in the status bar.
        {"paste_refused_japanese_light",
         [] {
             AppState s = chatting(Language::Japanese);
             s.theme_mode = ThemeMode::Light;
             s.input = "一行目\n二行目\n三行目";
             s.composer_notice = ComposerNotice{ComposerNotice::Kind::TooManyLines, 306};
             s.snapshot.unsent_lines = 14;
             return s;
         }},
        {"paste_cut_german_min_size",
         [] {
             AppState s = chatting(Language::German);
             // An input exactly composer_max_length characters long, shown with the Full notice.
             s.input = std::string(composer_max_length, 'x');
             s.composer_notice = ComposerNotice{ComposerNotice::Kind::Full};
             s.snapshot.unsent_lines = 3;
             return s;
         }},
    };
}

// The server editor and the top bar in the languages with the longest labels,
// at the default and the minimum window size (the top bar alone: *_top_bar).
void add_long_label_shots(std::vector<Shot>& out) {
    // Three languages, two sizes and three shots each give 18 shots. The empty size suffix keeps
    // the default window size, and "_min_size" picks the minimum in main.
    const std::pair<const char*, Language> languages[] = {
        {"spanish", Language::Spanish}, {"russian", Language::Russian}, {"german", Language::German}};
    for (const auto& [name, language] : languages) {
        for (const char* size : {"", "_min_size"}) {
            // The lambdas capture this plain copy of the language rather than the structured
            // binding.
            const Language l = language;
            out.push_back({std::string("server_editor_") + name + size, [l] {
                               AppState s = configured(l);
                               s.server_editor_open = true;
                               return s;
                           }});
            // The idle and online shots end in "_top_bar", so main keeps only their top 140 rows.
            out.push_back({std::string("idle_") + name + size + "_top_bar", [l] { return configured(l); }});
            out.push_back({std::string("online_") + name + size + "_top_bar", [l] { return chatting(l); }});
        }
    }
}

// Widgets that leave their parent's rectangle (a scrollable's content may run
// below it, not beside it); a widget that leaves is listed, its children not.
void overflows(const ui::Node& n, const ui::LayoutNode& l, const ui::Rect& parent, bool scrolled,
               std::vector<std::string>& out) {
    const ui::Rect& r = l.bounds;
    // Half a pixel of slack on each side: in a parent ending at x 100, a right edge at 100.4
    // passes and one at 100.6 is listed.
    const bool ok_x = r.x >= parent.x - 0.5f && r.right() <= parent.right() + 0.5f;
    // scrolled is true only for the direct children of a scrollable, which may run past it above
    // and below; their own children are checked in both directions again.
    const bool ok_y = scrolled || (r.y >= parent.y - 0.5f && r.bottom() <= parent.bottom() + 0.5f);
    if (!ok_x || !ok_y) {
        char where[96];
        std::snprintf(where, sizeof where, " at %.0f,%.0f size %.0fx%.0f in %.0f,%.0f %.0fx%.0f", r.x, r.y, r.width,
                      r.height, parent.x, parent.y, parent.width, parent.height);
        // The label is cut to 50 bytes, and snprintf cuts the position text to the 95 characters
        // the buffer holds.
        out.push_back("\"" + ui::label_of(n).substr(0, 50) + "\"" + where);
        // Once a widget is listed, its subtree is not searched, so one overflow gives one line.
        return;
    }
    // Node and layout trees are walked side by side, and the shorter child list bounds the walk.
    for (std::size_t i = 0; i < n.children.size() && i < l.children.size(); ++i)
        overflows(n.children[i], l.children[i], r, n.kind() == ui::NodeKind::Scrollable, out);
}

}  // namespace

int main(int argc, char** argv) {
    // The platform must be chosen before QApplication is constructed. A value already set in the
    // environment is kept, and offscreen is only the default.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The first argument names the output folder, created with any missing parents; without one,
    // the pictures go to "screenshots" in the current folder.
    const std::filesystem::path out_dir = argc > 1 ? argv[1] : "screenshots";
    std::filesystem::create_directories(out_dir);
    QApplication qt(argc, argv);

    int failures = 0;
    std::vector<Shot> all = shots();
    add_long_label_shots(all);
    for (const Shot& shot : all) {
        const bool min_size = shot.name.find("min_size") != std::string::npos;
        // Only a name containing "min_size" gets the minimum size; every other shot uses the
        // default window size.
        const ui::Size size = min_size ? window_min_size : window_size;
        ui::Application<AppState, UiMessage> app = make_application("unused-ui.toml", "unused.toml");
        // The shot's function replaces boot, so the program starts from that state.
        app.boot = shot.make;
        app.window.size = size;
        // A fresh program and window are made inside the loop for each shot, so no shot inherits
        // state from the one before.
        ui::Program<AppState, UiMessage> program(std::move(app));
        ui::qt::Window window(program, program.application().window);
        window.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        window.start();
        // Processing events once lets the started window lay out and draw its first state before
        // it is grabbed.
        QApplication::processEvents();

        const std::filesystem::path file = out_dir / (shot.name + ".png");
        QImage image = window.grab().toImage();
        const bool top_bar = shot.name.ends_with("_top_bar");
        // Top-bar shots keep the full width and only the first 140 rows.
        if (top_bar) image = image.copy(0, 0, image.width(), 140);
        // A grab whose width differs from the requested one, or a file that fails to save, counts
        // as a failure, and the overflow check is skipped for that shot.
        if (image.width() != static_cast<int>(size.width) || !image.save(QString::fromStdString(file.string()))) {
            std::fprintf(stderr, "%s: could not write a %gx%g picture\n", shot.name.c_str(), size.width, size.height);
            ++failures;
            continue;
        }

        std::vector<std::string> out;
        // The tree is built again from the program's current state and laid out with the measurer
        // of the window's renderer, so text is measured as the window measures it.
        const ui::Node tree = view(*program.state()).node();
        const ui::LayoutNode laid = ui::layout(tree, size, window.renderer().measurer());
        // The root's own bounds serve as its parent and it is not inside a scrollable, so checking
        // starts from the window's rectangle.
        overflows(tree, laid, laid.bounds, false, out);
        // Overflows are reported only on stderr and marked on the shot's stdout line; they never
        // change the exit status.
        for (const std::string& e : out) std::fprintf(stderr, "%s: leaves its parent: %s\n", shot.name.c_str(), e.c_str());
        std::printf("%s: %s%s\n", shot.name.c_str(), file.string().c_str(), out.empty() ? "" : " (with overflow)");
    }
    // The exit status is 1 if any picture could not be written, and 0 otherwise.
    return failures == 0 ? 0 : 1;
}
