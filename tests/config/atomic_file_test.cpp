/*
 * Tests write_file_atomically, which replaces a file's whole content with a given mode and reports
 * a failure as the system's error text. Each test runs in a fresh folder from TempFolder. Besides
 * content and mode, each test checks through folder_entries that no temporary file is left behind.
 * FileSizeLimit makes a write fail part way through. The symlink and current-directory cases cover
 * paths whose real target or folder is not spelled out in the path.
 */
#include "util/atomic_file.hpp"

#include "config_test_support.hpp"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace velorin {
namespace {

using config::testing::TempFolder;
using std::filesystem::perms;

// Keeps the permission bits plus the setuid, setgid and sticky bits. A failed stat fails the test
// and yields 0 from the zeroed struct.
unsigned file_mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Caps the size of files this process may write, so that a write fails half
// way through as it would on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the soft limit is lowered, so a write past the limit returns EFBIG
    // ("File too large") instead of killing the test process. Only the soft limit changes, which
    // lets the destructor raise it back again.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    // The limits and signal handler as found at construction, put back by the destructor.
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

using WriteFileAtomically = TempFolder;

TEST_F(WriteFileAtomically, CreatesAndReplacesWithTheGivenMode) {
    const auto path = file("settings.toml");
    // A fixed umask of 022 keeps the expected 0640 independent of the mask the test runner started
    // with.
    const mode_t old_mask = ::umask(022);
    ASSERT_TRUE(write_file_atomically(path, "first", perms::owner_read | perms::owner_write | perms::group_read));
    EXPECT_EQ(read_bytes(path), "first");
    EXPECT_EQ(file_mode(path), 0640u);

    ::chmod(path.c_str(), 0666);
    // The file was made 0666 just before this write. Getting 0600 afterwards shows the given mode
    // replaces the old file's mode rather than inheriting it.
    ASSERT_TRUE(write_file_atomically(path, "second, longer than the first", perms::owner_read | perms::owner_write));
    EXPECT_EQ(read_bytes(path), "second, longer than the first");
    EXPECT_EQ(file_mode(path), 0600u);

    // Empty content is a valid write and leaves an empty file.
    ASSERT_TRUE(write_file_atomically(path, "", perms::owner_read | perms::owner_write));
    EXPECT_EQ(read_bytes(path), "");
    ::umask(old_mask);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"settings.toml"});
}

TEST_F(WriteFileAtomically, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
    const auto path = file("velorinirc.toml");
    write_bytes(path, "previous content");
    {
        // An 8-byte cap against 4096 bytes makes the write fail mid-way. The block ends the cap
        // before the checks below read the file.
        FileSizeLimit limit(8);
        const auto written = write_file_atomically(path, std::string(4096, 'x'), perms::owner_read | perms::owner_write);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "File too large");
    }
    EXPECT_EQ(read_bytes(path), "previous content");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});

    std::filesystem::create_directory(file("taken"));
    const auto over_folder = write_file_atomically(file("taken"), "text", perms::owner_read | perms::owner_write);
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), "Is a directory");
    // The directory staying empty shows that no temporary file was left inside it.
    EXPECT_TRUE(std::filesystem::is_empty(file("taken")));
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"taken", "velorinirc.toml"}));

    const auto no_folder = write_file_atomically(file("absent") / "x.toml", "text", perms::owner_read);
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "No such file or directory");
}

TEST_F(WriteFileAtomically, ReplacesTheFileBehindASymbolicLink) {
    std::filesystem::create_directory(file("dotfiles"));
    write_bytes(file("dotfiles") / "real.toml", "old");
    std::filesystem::create_symlink("dotfiles/real.toml", file("link.toml"));
    std::filesystem::create_symlink("link.toml", file("link-to-link.toml"));

    // Writing through a chain of two links replaces the final target's content and leaves both
    // links as links, with no temporary file beside them.
    ASSERT_TRUE(write_file_atomically(file("link-to-link.toml"), "new", perms::owner_read | perms::owner_write));
    EXPECT_TRUE(std::filesystem::is_symlink(file("link-to-link.toml")));
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.toml")));
    EXPECT_EQ(read_bytes(file("dotfiles") / "real.toml"), "new");
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"dotfiles", "link-to-link.toml", "link.toml"}));

    std::filesystem::create_symlink("dotfiles/not-yet.toml", file("dangling.toml"));
    // A dangling link gets its missing target created through it.
    ASSERT_TRUE(write_file_atomically(file("dangling.toml"), "made", perms::owner_read | perms::owner_write));
    EXPECT_TRUE(std::filesystem::is_symlink(file("dangling.toml")));
    EXPECT_EQ(read_bytes(file("dotfiles") / "not-yet.toml"), "made");

    std::filesystem::create_symlink("loop.toml", file("loop.toml"));
    const auto looped = write_file_atomically(file("loop.toml"), "text", perms::owner_read);
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error(), "Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(file("loop.toml")));
}

TEST_F(WriteFileAtomically, WorksWithAPathWithoutFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    // A bare file name has an empty parent path, and the write must still land in the current
    // directory. The directory is restored before the assert so that a failure cannot leave later
    // tests running inside the temporary folder.
    const auto written = write_file_atomically("velorinirc.toml", "text", perms::owner_read | perms::owner_write);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_bytes(file("velorinirc.toml")), "text");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});
}

}  // namespace
}  // namespace velorin
