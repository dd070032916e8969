/*
 * Builds the GUI application as a set of callbacks around one shared EffectRunner. Every message
 * goes through step, which runs update and then the resulting effects, and feeds any messages the
 * runner answers at once back to update. The runner's bell decides whether a tick is asked for.
 * take_reports turns what the runner drained into one Tick message. The state's revision counter
 * is exposed so the window is not rebuilt when nothing changed.
 */
#include "bin/gui/application.hpp"

#include "bin/gui/boot.hpp"
#include "bin/gui/icon.hpp"
#include "bin/gui/update.hpp"
#include "bin/gui/views/layout.hpp"
#include "bin/gui/views/theme.hpp"

#include <deque>
#include <utility>

namespace velorin::gui {

namespace {

// Update, then its effects; what the runner answers at once goes back to update.
void step(AppState& state, EffectRunner& runner, UiMessage message) {
    // First in, first out: each answer is handled after the message that caused it, in the
    // runner's order, until the runner answers nothing more.
    std::deque<UiMessage> messages;
    messages.push_back(std::move(message));
    while (!messages.empty()) {
        for (UiMessage& answer : runner.run(update(state, std::move(messages.front())))) {
            messages.push_back(std::move(answer));
        }
        messages.pop_front();
    }
}

}  // namespace

ui::Application<AppState, UiMessage> make_application(std::filesystem::path settings_path,
                                                      std::filesystem::path config_path,
                                                      std::shared_ptr<EffectRunner> runner) {
    return ui::Application<AppState, UiMessage>{
        .boot = [settings_path = std::move(settings_path), config_path = std::move(config_path)] {
            return boot(settings_path, config_path);
        },
        .update = [runner](AppState& state, UiMessage message) { step(state, *runner, std::move(message)); },
        .view = [](const AppState& state) { return view(state); },
        .title = [](const AppState& state) { return title(state); },
        .theme = [](const AppState& state) { return theme(state); },
        .subscription =
            [runner](const AppState& state) {
                ui::Subscription result = subscription(state);
                // A tick only when the worker or the saver had news: none while both are quiet.
                if (result.tick) result.tick_bell = runner->bell();
                return result;
            },
        .tick = [runner] { return UiMessage(runner->take_reports()); },
        .key_event = [](ui::KeyEvent event) -> UiMessage { return UiMessage::Event{std::move(event)}; },
        .window = ui::WindowSettings{.size = window_size, .min_size = window_min_size, .icon = window_icon()},
        .revision = [](const AppState& state) { return state.revision; },
    };
}

}  // namespace velorin::gui
