/*
 * Tests read_regular_file, which returns either the content or a ReadFailure holding a kind and a
 * message. It follows links, reports a missing file or a dangling link as NotFound, and a file
 * over the byte limit as TooLarge. Pipes, folders and devices are reported as Failed, and reading
 * a pipe must not block.
 */
#include "util/regular_file.hpp"

#include "support/folder_test.hpp"
#include "support/non_regular_files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velorin {
namespace {

using ReadRegularFile = test::FolderTest;
using Kind = ReadFailure::Kind;

// Turns a result into one string, either the content prefixed with "read: " or the error text, so
// a mismatch prints either side.
std::string describe(const Result<std::string, ReadFailure>& read) {
    return read ? "read: " + *read : read.error().text;
}

TEST_F(ReadRegularFile, ReadsAFileOrWhatALinkLeadsTo) {
    write_bytes(file("settings.toml"), "theme_mode = \"light\"\n");
    std::filesystem::create_symlink("settings.toml", file("link.toml"));
    write_bytes(file("empty.toml"), "");
    EXPECT_EQ(describe(read_regular_file(file("settings.toml"), 100)), "read: theme_mode = \"light\"\n");
    EXPECT_EQ(describe(read_regular_file(file("link.toml"), 100)), "read: theme_mode = \"light\"\n");
    // An empty file fits a limit of 0.
    EXPECT_EQ(describe(read_regular_file(file("empty.toml"), 0)), "read: ");

    std::filesystem::create_symlink("absent.toml", file("dangling.toml"));
    for (const char* missing : {"absent.toml", "dangling.toml"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(read_regular_file(file(missing), 100).error(),
                  (ReadFailure{Kind::NotFound, "No such file or directory"}));
    }
}

TEST_F(ReadRegularFile, StopsOneBytePastTheLimit) {
    write_bytes(file("at-limit.toml"), std::string(4096, 'x'));
    // A file of exactly the limit is read whole, while a limit one byte smaller gives TooLarge.
    EXPECT_EQ(read_regular_file(file("at-limit.toml"), 4096).value().size(), 4096u);
    EXPECT_EQ(read_regular_file(file("at-limit.toml"), 4095).error(), (ReadFailure{Kind::TooLarge, "File too large"}));
}

// None of these may block the reader or be changed by it.
TEST_F(ReadRegularFile, RefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(file("pipe.toml").c_str(), 0600), 0);
    std::filesystem::create_symlink("pipe.toml", file("link-to-pipe.toml"));
    std::filesystem::create_directory(file("folder.toml"));
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"pipe.toml", "Is a named pipe, not a regular file"},
        {"link-to-pipe.toml", "Is a named pipe, not a regular file"},
        {"folder.toml", "Is a directory"},
    };
    // The watchdog covers the pipe while all the reads run, and fired() afterwards tells whether
    // any of them blocked on it.
    const test::PipeWatchdog watchdog({file("pipe.toml")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder is also Failed rather than NotFound.
        EXPECT_EQ(read_regular_file(file(c.name), 100).error(), (ReadFailure{Kind::Failed, c.text}));
    }
    EXPECT_FALSE(watchdog.fired()) << "a read blocked on the named pipe";
    EXPECT_EQ(test::file_type(file("pipe.toml")), S_IFIFO);
}

TEST_F(ReadRegularFile, RefusesADeviceNode) {
    // The test is skipped where a device node cannot be created.
    if (!test::make_null_device(file("null.toml"))) GTEST_SKIP() << "making a device node is not permitted here";
    std::filesystem::create_symlink("null.toml", file("link.toml"));
    for (const char* name : {"null.toml", "link.toml"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_regular_file(file(name), 100).error(),
                  (ReadFailure{Kind::Failed, "Is a character device, not a regular file"}));
    }
}

}  // namespace
}  // namespace velorin
