#include "bin/gui/file_saver.hpp"

#include "bin/gui/settings.hpp"
#include "config/store.hpp"
#include "util/atomic_file.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velorin::gui {

namespace {

// The configuration may hold server passwords: it stays its owner's only.
std::filesystem::perms mode_of(SavedFile file) {
    return file == SavedFile::Config ? config::config_file_mode : ui_settings_mode;
}

}  // namespace

FileSaver::FileSaver(std::shared_ptr<Doorbell> done, WriteFile write)
    : done_(std::move(done)), write_(write ? std::move(write) : WriteFile(write_file_atomically)),
      thread_([this] { run(); }) {}

FileSaver::~FileSaver() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FileSaver::save(Effect::SaveFile save) {
    {
        std::lock_guard lock(mutex_);
        auto& queued = queued_[static_cast<std::size_t>(save.file)];
        // The newer bytes replace the older, but the older save's edits and
        // what it knew of the file still count if the file must be merged.
        if (queued && queued->check && save.check) {
            auto& edits = queued->check->edits;
            edits.insert(edits.end(), std::make_move_iterator(save.check->edits.begin()),
                         std::make_move_iterator(save.check->edits.end()));
            save.check = std::move(queued->check);
        }
        queued = std::move(save);
    }
    changed_.notify_all();
}

std::vector<FileSaved> FileSaver::take_outcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

bool FileSaver::wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] {
        return !writing_ && std::ranges::none_of(queued_, [](const auto& save) { return save.has_value(); });
    });
}

void FileSaver::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto next = std::ranges::find_if(queued_, [](const auto& save) { return save.has_value(); });
        if (next == queued_.end()) {
            // Only once nothing is left, so a closing window loses no save.
            if (stopping_) return;
            changed_.wait(lock);
            continue;
        }
        Effect::SaveFile save = std::move(**next);
        next->reset();
        writing_ = true;
        lock.unlock();
        FileSaved outcome{save.file, save.serial, std::nullopt};
        if (save.check) {
            auto written = config::write_checked(save.path, std::move(save.bytes), *save.check, write_);
            if (written) {
                outcome.written = std::move(*written);
            } else {
                outcome.error = config::format_config_error(written.error());
                outcome.config_error = std::move(written.error());
            }
        } else if (auto written = write_(save.path, save.bytes, mode_of(save.file)); !written) {
            outcome.error = std::move(written.error());
        }
        lock.lock();
        outcomes_.push_back(std::move(outcome));
        lock.unlock();
        // Rung before the save counts as done, so whoever waited for it finds the bell rung.
        if (done_) done_->ring();
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace velorin::gui
