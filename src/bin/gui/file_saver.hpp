#pragma once

#include "bin/gui/effects.hpp"
#include "util/doorbell.hpp"
#include "util/result.hpp"

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velorin::gui {

// Writes the window's files on a thread of its own, so a slow or full disk
// never holds the window. Saves of a file asked while an earlier one is being
// written coalesce: only the newest bytes are written next.
class FileSaver {
public:
    // How a file is written; the program always uses write_file_atomically.
    using WriteFile =
        std::function<Result<void, std::string>(const std::filesystem::path&, std::string_view, std::filesystem::perms)>;

    // `done` rings after each finished save.
    explicit FileSaver(std::shared_ptr<Doorbell> done, WriteFile write = {});
    // Writes what is still asked, then ends the thread.
    ~FileSaver();
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    // Queues the bytes in place of any not yet written for that file.
    void save(Effect::SaveFile save);
    // The outcomes of the saves finished since the last call, in order.
    [[nodiscard]] std::vector<FileSaved> take_outcomes();
    // Waits at most `limit` until every save asked is written; true when none is left.
    bool wait_idle(std::chrono::milliseconds limit);

private:
    void run();

    std::shared_ptr<Doorbell> done_;
    WriteFile write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The newest save asked of each file and not yet begun, by SavedFile.
    std::array<std::optional<Effect::SaveFile>, 2> queued_;
    bool writing_ = false;
    bool stopping_ = false;
    std::vector<FileSaved> outcomes_;
    // Started last, so everything it reads exists.
    std::thread thread_;
};

}  // namespace velorin::gui
