#include "util/regular_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velorin {
namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

ReadFailure os_failure(int error) {
    return {error == ENOENT ? ReadFailure::Kind::NotFound : ReadFailure::Kind::Failed, os_error_text(error)};
}

ReadFailure refused(mode_t mode) { return {ReadFailure::Kind::Failed, non_regular_file_text(mode)}; }

ReadFailure too_large() { return {ReadFailure::Kind::TooLarge, os_error_text(EFBIG)}; }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(fd_); }

private:
    int fd_;
};

}  // namespace

std::string non_regular_file_text(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return os_error_text(EISDIR);
    const char* kind = S_ISFIFO(mode)   ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a special file";
    return std::string("Is ").append(kind).append(", not a regular file");
}

Result<std::string, ReadFailure> read_regular_file(const std::filesystem::path& path, std::size_t max_size) {
    // A device's driver acts when it is opened (a tape rewinds, a terminal can
    // become the controlling one), so anything but a regular file is refused
    // before the open; the check of the opened file below closes the race.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail(os_failure(errno));
    if (!S_ISREG(info.st_mode)) return fail(refused(info.st_mode));
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(os_failure(errno));
    const Descriptor closer(fd);
    if (::fstat(fd, &info) != 0) return fail(os_failure(errno));
    if (!S_ISREG(info.st_mode)) return fail(refused(info.st_mode));
    if (static_cast<std::uintmax_t>(info.st_size) > max_size) return fail(too_large());

    // Room for one byte past the limit tells a file that grew while it was read.
    const std::size_t room = max_size + 1;
    std::string text(std::min(static_cast<std::size_t>(info.st_size) + 1, room), '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) {
            if (size == room) return fail(too_large());
            text.resize(std::min(size * 2, room));
        }
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(os_failure(errno));
        }
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    return text;
}

}  // namespace velorin
