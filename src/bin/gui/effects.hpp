#pragma once

#include "client/session_command.hpp"
#include "client/state/snapshot.hpp"
#include "config/error.hpp"
#include "config/records.hpp"
#include "config/store.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velorin::gui {

// The two files the window writes.
enum class SavedFile { Settings, Config };

// What the runtime says of a save it carried out: the newest bytes asked of
// that file when the write began, and the operating system's reason when it
// failed.
struct FileSaved {
    SavedFile file = SavedFile::Settings;
    std::uint64_t serial = 0;
    std::optional<std::string> error;
    // A checked save of the configuration: why it failed, or what it wrote.
    std::optional<config::ConfigError> config_error{};
    std::optional<config::ConfigWritten> written{};

    bool operator==(const FileSaved&) const = default;
};

// Work that update asks of the runtime, which carries it out after update
// returns: update itself touches no file, thread or channel.
struct Effect {
    // Replace the file with these bytes. Saves of one file are numbered, so
    // its outcome says which state is on disk.
    struct SaveFile {
        SavedFile file = SavedFile::Settings;
        std::filesystem::path path;
        std::string bytes;
        std::uint64_t serial = 0;
        // For the configuration: look at the file first, which someone else
        // may have changed since it was last read or written.
        std::optional<config::SaveCheck> check{};
        bool operator==(const SaveFile&) const = default;
    };
    // Start the connection worker with its own copy of the network, and
    // what an earlier connection to it left, to carry on from.
    struct StartWorker {
        config::NetworkConfig network;
        std::optional<client::StateSnapshot> resume = std::nullopt;
        bool operator==(const StartWorker&) const = default;
    };
    // Hand a command to the running worker.
    struct SendCommand {
        client::SessionCommand command;
        bool operator==(const SendCommand&) const = default;
    };
    // Let go of the worker, which has ended: its channels close.
    struct StopWorker {
        bool operator==(const StopWorker&) const = default;
    };

    using Variant = std::variant<SaveFile, StartWorker, SendCommand, StopWorker>;
    Variant value;

    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Effect>)
    Effect(T&& alternative) : value(std::forward<T>(alternative)) {}  // NOLINT(google-explicit-constructor)

    bool operator==(const Effect&) const = default;
};

using Effects = std::vector<Effect>;

}  // namespace velorin::gui
