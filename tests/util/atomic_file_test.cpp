/*
 * Tests write_file_atomically and remove_stale_temporaries in a fresh folder given by
 * test::FolderTest. After each call they check the resulting content and mode, and use
 * folder_entries to check that no temporary file is left beside the target. Writing is tested for
 * plain replacement, for a failure part way through (forced by FileSizeLimit), for chains of
 * links, and for refusing pipes, read-only files, folders and device nodes while leaving them
 * unchanged. The cleanup tests build temporary names from the ids of an ended process, the current
 * process and a live one. They check that only regular files whose name fits the given file's
 * temporary pattern exactly, and whose process is not a live other one, are removed.
 */
#include "util/atomic_file.hpp"

#include "support/folder_test.hpp"
#include "support/non_regular_files.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velorin {
namespace {

using TempFolder = test::FolderTest;
using std::filesystem::perms;

// Returns the permission bits, including set-id and sticky bits, with the file-type bits masked
// off. A failed stat is reported as a test failure and yields 0 from the zeroed struct.
unsigned file_mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Caps the size of files this process may write, so that a write fails half
// way through as it would on a full disk.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // back. SIGXFSZ is ignored first because its default action ends the process. While it is
    // ignored, a write past the limit fails with EFBIG instead, whose message is the "File too
    // large" the tests expect.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write can pass the cap while SIGXFSZ would
    // again end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    // The soft and hard limits that were in force before the cap.
    rlimit saved_{};
    // Whatever handler std::signal returned, put back on destruction.
    void (*previous_handler_)(int) = nullptr;
};

using WriteFileAtomically = TempFolder;

TEST_F(WriteFileAtomically, CreatesAndReplacesWithTheGivenMode) {
    const auto path = file("settings.toml");
    // A 022 mask clears group and other write bits but not group read, so getting 0640 shows the
    // requested mode is applied as given. The old mask is restored before the final listing.
    const mode_t old_mask = ::umask(022);
    ASSERT_TRUE(write_file_atomically(path, "first", perms::owner_read | perms::owner_write | perms::group_read));
    EXPECT_EQ(read_bytes(path), "first");
    EXPECT_EQ(file_mode(path), 0640u);

    ::chmod(path.c_str(), 0666);
    // The file was set to 0666 first, so getting 0600 shows the new mode comes from the argument,
    // not from the file being replaced.
    ASSERT_TRUE(write_file_atomically(path, "second, longer than the first", perms::owner_read | perms::owner_write));
    EXPECT_EQ(read_bytes(path), "second, longer than the first");
    EXPECT_EQ(file_mode(path), 0600u);

    // Empty content replaces the file like any other content.
    ASSERT_TRUE(write_file_atomically(path, "", perms::owner_read | perms::owner_write));
    EXPECT_EQ(read_bytes(path), "");
    ::umask(old_mask);
    // Only the target remains, so none of the three writes left a temporary behind.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"settings.toml"});
}

TEST_F(WriteFileAtomically, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
    const auto path = file("velorinirc.toml");
    write_bytes(path, "previous content");
    {
        // An 8-byte cap makes the 4096-byte write fail part way through. The cap's scope ends
        // before the checks, so reading and listing are not limited.
        FileSizeLimit limit(8);
        const auto written = write_file_atomically(path, std::string(4096, 'x'), perms::owner_read | perms::owner_write);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "File too large");
    }
    // The old content survives and the half-written temporary is gone.
    EXPECT_EQ(read_bytes(path), "previous content");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});

    std::filesystem::create_directory(file("taken"));
    // Replacing a folder fails, and the folder gets nothing written into it.
    const auto over_folder = write_file_atomically(file("taken"), "text", perms::owner_read | perms::owner_write);
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), "Is a directory");
    EXPECT_TRUE(std::filesystem::is_empty(file("taken")));
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"taken", "velorinirc.toml"}));

    // A target whose folder does not exist fails with the missing folder's error.
    const auto no_folder = write_file_atomically(file("absent") / "x.toml", "text", perms::owner_read);
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "No such file or directory");
}

TEST_F(WriteFileAtomically, ReplacesTheFileBehindASymbolicLink) {
    std::filesystem::create_directory(file("dotfiles"));
    write_bytes(file("dotfiles") / "real.toml", "old");
    std::filesystem::create_symlink("dotfiles/real.toml", file("link.toml"));
    // This makes a two-step chain: link-to-link.toml points at link.toml, which points into
    // dotfiles.
    std::filesystem::create_symlink("link.toml", file("link-to-link.toml"));

    // Writing through the chain replaces only the final file, and both links stay links rather
    // than being swapped for regular files.
    ASSERT_TRUE(write_file_atomically(file("link-to-link.toml"), "new", perms::owner_read | perms::owner_write));
    EXPECT_TRUE(std::filesystem::is_symlink(file("link-to-link.toml")));
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.toml")));
    EXPECT_EQ(read_bytes(file("dotfiles") / "real.toml"), "new");
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"dotfiles", "link-to-link.toml", "link.toml"}));

    std::filesystem::create_symlink("dotfiles/not-yet.toml", file("dangling.toml"));
    // A dangling link is followed too: its missing target is created with the content, and the
    // link itself stays.
    ASSERT_TRUE(write_file_atomically(file("dangling.toml"), "made", perms::owner_read | perms::owner_write));
    EXPECT_TRUE(std::filesystem::is_symlink(file("dangling.toml")));
    EXPECT_EQ(read_bytes(file("dotfiles") / "not-yet.toml"), "made");

    // A link to itself cannot be resolved, so the write fails with ELOOP's message and the link is
    // left in place.
    std::filesystem::create_symlink("loop.toml", file("loop.toml"));
    const auto looped = write_file_atomically(file("loop.toml"), "text", perms::owner_read);
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error(), "Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(file("loop.toml")));
}

// A rename puts a new file in place of whatever was there: only a regular file
// its owner may write is replaced, directly or behind a link.
TEST_F(WriteFileAtomically, ReplacesOnlyARegularFileItsOwnerMayWrite) {
    ASSERT_EQ(::mkfifo(file("pipe.toml").c_str(), 0600), 0);
    std::filesystem::create_symlink("pipe.toml", file("link-to-pipe.toml"));
    write_bytes(file("read-only.toml"), "kept");
    ::chmod(file("read-only.toml").c_str(), 0444);
    std::filesystem::create_symlink("read-only.toml", file("link-to-read-only.toml"));
    std::filesystem::create_directory(file("folder"));
    std::filesystem::create_symlink("folder", file("link-to-folder.toml"));
    // Each case pairs an entry name with the exact error text expected for it.
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"pipe.toml", "Is a named pipe, not a regular file"},
        {"link-to-pipe.toml", "Is a named pipe, not a regular file"},
        {"read-only.toml", "File is read-only"},
        {"link-to-read-only.toml", "File is read-only"},
        {"link-to-folder.toml", "Is a directory"},
    };
    // The listing is taken after setup, so comparing it afterwards shows that no entry was added,
    // removed or replaced.
    const auto before = folder_entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE names the case that fails; each of these writes must fail without touching
        // anything.
        const auto written = write_file_atomically(file(c.name), "new", perms::owner_read | perms::owner_write);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), c.error);
    }
    EXPECT_EQ(folder_entries(), before);
    EXPECT_EQ(test::file_type(file("pipe.toml")), S_IFIFO);
    EXPECT_EQ(read_bytes(file("read-only.toml")), "kept");
    // The read-only file keeps both its content and its 0444 mode.
    EXPECT_EQ(file_mode(file("read-only.toml")), 0444u);
    // The folder behind the link got nothing written into it.
    EXPECT_TRUE(std::filesystem::is_empty(file("folder")));
}

TEST_F(WriteFileAtomically, NeverReplacesADeviceNode) {
    // Creating a device node can be refused here, and then the test is skipped.
    if (!test::make_null_device(file("null"))) GTEST_SKIP() << "making a device node is not permitted here";
    std::filesystem::create_symlink("null", file("settings.toml"));
    // The node itself and a link to it are refused with the same message.
    for (const char* name : {"null", "settings.toml"}) {
        SCOPED_TRACE(name);
        const auto written = write_file_atomically(file(name), "new", perms::owner_read | perms::owner_write);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "Is a character device, not a regular file");
    }
    // The node is still a character device afterwards.
    EXPECT_EQ(test::file_type(file("null")), S_IFCHR);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"null", "settings.toml"}));
}

TEST_F(WriteFileAtomically, WorksWithAPathWithoutFolder) {
    const auto previous = std::filesystem::current_path();
    // The path has no folder part, so the write must work in the working folder. The working
    // folder is put back before ASSERT_TRUE, whose early return would otherwise leave it changed
    // for later tests.
    std::filesystem::current_path(folder_);
    const auto written = write_file_atomically("velorinirc.toml", "text", perms::owner_read | perms::owner_write);
    std::filesystem::current_path(previous);
    // If the write failed, its error text is printed.
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_bytes(file("velorinirc.toml")), "text");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});
}

// The id of a process that has just ended.
pid_t finished_process() {
    // The child ends at once with _exit, which skips exit handlers and the flushing of streams
    // inherited from the test process. waitpid then reaps it, so the returned id belongs to no
    // running process unless the system reuses it.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

using RemoveStaleTemporaries = TempFolder;

TEST_F(RemoveStaleTemporaries, RemovesOnlyTheWritersOwnLeftovers) {
    // dead, own and live are the decimal ids of an ended process, of this test process and of its
    // parent, which is still running.
    const std::string dead = std::to_string(finished_process());
    const std::string own = std::to_string(::getpid());
    const std::string live = std::to_string(::getppid());
    // Each name here is exactly ".velorinirc.toml.tmp-" followed by a process id, a dash and a
    // counter. The counter 4294967295, the largest 32-bit unsigned value, is still accepted.
    const std::vector<std::string> removed = {
        ".velorinirc.toml.tmp-" + dead + "-0",
        ".velorinirc.toml.tmp-" + dead + "-4294967295",
        // At start this process has written nothing: the same id was an earlier process's.
        ".velorinirc.toml.tmp-" + own + "-3",
    };
    // Each kept name breaks the pattern in one way: an empty, missing or suffixed counter; a pid
    // with a leading zero or sign; pid 0; a counter of 4294967296, which does not fit 32 bits; no
    // leading dot; another file's name; different letter case; or the target itself.
    std::vector<std::string> kept = {
        ".velorinirc.toml.tmp-" + live + "-0",  // another instance saving right now
        ".velorinirc.toml.tmp-" + dead + "-",
        ".velorinirc.toml.tmp-" + dead,
        ".velorinirc.toml.tmp-" + dead + "-1x",
        ".velorinirc.toml.tmp-" + dead + "-1.bak",
        ".velorinirc.toml.tmp-0" + dead + "-1",
        ".velorinirc.toml.tmp-+" + dead + "-1",
        ".velorinirc.toml.tmp-0-1",
        ".velorinirc.toml.tmp-" + dead + "-4294967296",
        "velorinirc.toml.tmp-" + dead + "-1",
        ".velorinirc-ui.toml.tmp-" + dead + "-1",  // another file's: only the given one is meant
        ".velorinirc.toml.TMP-" + dead + "-1",
        "velorinirc.toml",
    };
    for (const auto& name : removed) write_bytes(file(name), "left over");
    for (const auto& name : kept) write_bytes(file(name), "kept");
    // A folder, a link or a pipe of such a name is not a leftover, and a link is not followed.
    const std::string folder_name = ".velorinirc.toml.tmp-" + dead + "-7";
    const std::string link_name = ".velorinirc.toml.tmp-" + dead + "-8";
    std::filesystem::create_directory(file(folder_name));
    write_bytes(file("target"), "kept");
    std::filesystem::create_symlink("target", file(link_name));
    const std::string pipe_name = ".velorinirc.toml.tmp-" + dead + "-9";
    ASSERT_EQ(::mkfifo(file(pipe_name).c_str(), 0600), 0);
    // The folder, link and pipe, together with the link's target, join the names that must
    // survive.
    kept.insert(kept.end(), {folder_name, link_name, pipe_name, "target"});

    // The function is given the target's path and looks in that path's folder for that file's
    // temporaries.
    remove_stale_temporaries(file("velorinirc.toml"));

    // folder_entries is compared in sorted order, so the expected list is sorted after the extra
    // names were appended.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder_entries(), kept);
    EXPECT_EQ(read_bytes(file("target")), "kept");
    // The link's target was not removed through the link, and the link itself remains.
    EXPECT_TRUE(std::filesystem::is_symlink(file(link_name)));
}

TEST_F(RemoveStaleTemporaries, LooksInTheWorkingFolderForAPathWithoutFolder) {
    // This leftover uses another file's name and the id of an ended process, and is put in the
    // test folder.
    const std::string leftover = ".velorinirc-ui.toml.tmp-" + std::to_string(finished_process()) + "-0";
    write_bytes(file(leftover), "left over");
    const auto previous = std::filesystem::current_path();
    // With the working folder set to the test folder, the bare name must be looked up there. The
    // working folder is restored right after the call.
    std::filesystem::current_path(folder_);
    remove_stale_temporaries("velorinirc-ui.toml");
    std::filesystem::current_path(previous);
    // The leftover was removed even though the target file itself never existed.
    EXPECT_TRUE(folder_entries().empty());

    // A missing folder is no error.
    remove_stale_temporaries(file("absent") / "velorinirc.toml");
}

}  // namespace
}  // namespace velorin
