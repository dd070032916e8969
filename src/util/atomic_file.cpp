#include "util/atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velorin {
namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

// Opens a fresh temporary file next to `path`; O_EXCL keeps a stale or foreign
// file of the same name from being reused.
int open_temporary(const std::filesystem::path& path, std::filesystem::perms mode,
                   std::filesystem::path& temporary, int& error) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++);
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

}  // namespace

Result<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                                std::filesystem::perms mode) {
    int error = 0;
    const std::filesystem::path target = final_target(path, error);
    if (error != 0) return fail(os_error_text(error));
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
