#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/effects.hpp"
#include "bin/gui/file_saver.hpp"
#include "connection/worker.hpp"
#include "util/doorbell.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velorin::gui {

// Carries out what update asks for, on the window's thread: it owns the
// connection worker's end and the file saver, and hands back what they
// reported as the tick's message.
class EffectRunner {
public:
    explicit EffectRunner(FileSaver::WriteFile write = {});

    // Carries the effects out in order. A command the worker can no longer
    // take is answered at once, as a message for update.
    [[nodiscard]] std::vector<UiMessage> run(Effects effects);
    // The worker's reports and the finished saves since the last call.
    [[nodiscard]] UiMessage::Tick take_reports();
    // Rings when there is something to take.
    [[nodiscard]] const std::shared_ptr<Doorbell>& bell() const { return bell_; }
    // Waits at most `limit` for the saves asked so far; true when all are written.
    bool finish_saves(std::chrono::milliseconds limit);

private:
    void stop_worker();

    std::shared_ptr<Doorbell> bell_ = std::make_shared<Doorbell>();
    FileSaver saver_;
    std::optional<connection::SessionHandle> worker_;
};

}  // namespace velorin::gui
