#include "util/atomic_file.hpp"

#include "util/regular_file.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velorin {
namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

// ".<file name>.tmp-", followed by the writer's process id, "-" and a count.
std::string temporary_prefix(const std::filesystem::path& path) {
    return std::string(".").append(path.filename().string()).append(".tmp-");
}

// Opens a fresh temporary file next to `path`; O_EXCL keeps a stale or foreign
// file of the same name from being reused.
int open_temporary(const std::filesystem::path& path, std::filesystem::perms mode,
                   std::filesystem::path& temporary, int& error) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = path.parent_path();
    const std::string prefix = temporary_prefix(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built with append: g++ 12 warns falsely (-Wrestrict) on a literal + std::string.
        std::string name = prefix;
        name.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
        temporary = folder.empty() ? std::filesystem::path(name) : folder / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              static_cast<mode_t>(mode & std::filesystem::perms::mask));
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here cannot undo the write, so it
// is not reported.
void sync_folder(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file a symbolic link at `path` leads to: renaming over the link itself
// would replace it, where writing through it (as a plain write does) keeps it.
std::filesystem::path final_target(std::filesystem::path path, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code failure;
        const std::filesystem::path target = std::filesystem::read_symlink(path, failure);
        if (failure) {
            error = failure.value();
            return {};
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = ELOOP;
    return {};
}

// A rename puts the new file in place of whatever the name held: a device or
// a pipe (through a link to /dev/null, the system's own), a folder, or a file
// its owner made read-only to keep it as it is. Nothing there is fine: the
// file is made.
Result<void, std::string> check_replaceable(const std::filesystem::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return fail(os_error_text(errno));
    }
    if (!S_ISREG(info.st_mode)) return fail(non_regular_file_text(info.st_mode));
    if ((info.st_mode & S_IWUSR) == 0) return fail(std::string("File is read-only"));
    return {};
}

// A decimal number as std::to_string writes it: digits only, no leading zero.
std::optional<std::uint64_t> decimal(std::string_view digits) {
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The process id in a name open_temporary can have made for that prefix.
std::optional<pid_t> writer_of(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto pid = decimal(name.substr(0, dash));
    const auto count = decimal(name.substr(dash + 1));
    if (!pid || !count || *pid == 0 || *pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()) ||
        *count > std::numeric_limits<unsigned>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

// This process has not written yet when leftovers are removed, so a name with
// its own id is an earlier process's that happened to have the same id.
bool is_other_live_process(pid_t pid) {
    if (pid == ::getpid()) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string prefix = temporary_prefix(path);
    std::error_code failure;
    // Stepped with an error code: the range-for form throws on a read error.
    for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure)) {
        const std::filesystem::path& found = entry->path();
        const auto pid = writer_of(found.filename().native(), prefix);
        if (!pid || is_other_live_process(*pid)) continue;
        // Only a plain file is what the writer left; a link or a folder of that
        // name is someone else's and stays, as does whatever a link points to.
        struct stat info {};
        if (::lstat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        ::unlink(found.c_str());
    }
}

Result<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                                std::filesystem::perms mode) {
    int error = 0;
    const std::filesystem::path target = final_target(path, error);
    if (error != 0) return fail(os_error_text(error));
    if (auto replaceable = check_replaceable(target); !replaceable) return replaceable;
    std::filesystem::path temporary;
    const int fd = open_temporary(target, mode, temporary, error);
    if (fd < 0) return fail(os_error_text(error));

    const auto abandon = [&](int cause) {
        ::unlink(temporary.c_str());
        return fail(os_error_text(cause));
    };
    if (!write_all(fd, text) || ::fsync(fd) != 0) {
        const int cause = errno;
        ::close(fd);
        return abandon(cause);
    }
    if (::close(fd) != 0) return abandon(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
    sync_folder(target);
    return {};
}

}  // namespace velorin
