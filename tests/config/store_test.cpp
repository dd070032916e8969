/*
 * Tests load_or_create_config, which writes a default owner-only file when none exists and
 * otherwise loads and validates the file. Also tests load_config_file, which validates each
 * network but creates nothing, and write_config_file, which writes without validating.
 * ConfigStore::save validates, keeps files it may not overwrite, and merges pending edits onto a
 * file changed since its last write. Further tests cover the take_save, write_checked and
 * note_saved sequence for saves carried out elsewhere, and the in-memory edits to networks and the
 * active name. Results are compared as text through describe.
 */
#include "config/store.hpp"

#include "config/validate.hpp"
#include "config_test_support.hpp"
#include "support/non_regular_files.hpp"
#include "util/atomic_file.hpp"

#include <sys/stat.h>

namespace velorin::config {
namespace {

using testing::TempFolder;

// Turns a result into "ok" or its formatted error, so a check compares one string and a failure
// prints the message. This non-template overload is the one chosen for void results.
std::string describe(const Result<void, ConfigError>& result) {
    return result ? "ok" : format_config_error(result.error());
}

template <class T>
std::string describe(const Result<T, ConfigError>& result) {
    return result ? "ok" : format_config_error(result.error());
}

// A network that passes validation: the nickname doubles as the username, the realname is empty,
// and there is one TLS server on port 6697. Passing an empty nickname makes it fail validation.
NetworkConfig network(std::string name, std::string nickname = "nick") {
    NetworkConfig made(std::move(name), IdentityConfig(nickname, nickname, ""));
    made.servers.emplace_back("irc.example.org", 6697, TransportKind::TlsTcp);
    return made;
}

ConfigStore store_of(std::vector<NetworkConfig> networks, std::string active) {
    return ConfigStore{"unused.toml", AppConfig{std::move(active), std::move(networks)}};
}

std::vector<std::string> names(const ConfigStore& store) {
    std::vector<std::string> out;
    for (const NetworkConfig& n : store.config.networks) out.push_back(n.name);
    return out;
}

unsigned file_mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

using LoadOrCreateConfig = TempFolder;

TEST_F(LoadOrCreateConfig, CreatesTheDefaultFileOwnerOnlyAndLoadsItNextTime) {
    const auto path = file("velorinirc.toml");
    // With no file present, the default config is written with mode 0600 and returned. The second
    // call finds that file and must load an equal store, path included.
    const auto created = load_or_create_config(path);
    ASSERT_TRUE(created) << describe(created);
    EXPECT_EQ(created->path, path);
    EXPECT_EQ(created->config, default_app_config());
    EXPECT_EQ(read_bytes(path), serialize_app_config(default_app_config()).value());
    EXPECT_EQ(file_mode(path), 0600u);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});

    const auto loaded = load_or_create_config(path);
    ASSERT_TRUE(loaded) << describe(loaded);
    EXPECT_EQ(*loaded, *created);
}

TEST_F(LoadOrCreateConfig, NeverReplacesAFileThatDoesNotLoad) {
    struct Case {
        const char* name;
        std::string content;
        const char* error;
    };
    // Only the second network has an empty nickname, which shows validation covers every network,
    // not just the first or the active one.
    const std::string second_without_nickname =
        serialize_app_config(AppConfig{"A", {network("A"), network("B", "")}}).value();
    NetworkConfig unverified_wss = network("W");
    unverified_wss.servers[0].transport = TransportKind::SecureWebSocket;
    unverified_wss.servers[0].tls.verify_certificates = false;
    const std::string wss_without_verification = serialize_app_config(AppConfig{"W", {unverified_wss}}).value();
    // Each file fails at a different stage: the TOML read, validation, or UTF-8 decoding. After
    // each, the content must still be there byte for byte, so a config that does not load is not
    // replaced by the default.
    const Case cases[] = {
        {"empty file", "",
         "toml read error: TOML parse error at line 1, column 1\n  |\n1 | \n  | ^\nmissing field `active_network`"},
        {"second network without a nickname", second_without_nickname, "nickname cannot be empty"},
        {"wss server without verification", wss_without_verification,
         "a wss server must verify certificates and cannot use a pinned fingerprint or client certificate"},
        {"invalid UTF-8", "active_network = \"caf\xE9\"\nnetworks = []\n", "io error: stream did not contain valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = file("velorinirc.toml");
        write_bytes(path, c.content);
        EXPECT_EQ(describe(load_or_create_config(path)), c.error);
        EXPECT_EQ(read_bytes(path), c.content);
    }

    // Something that cannot be looked at is not "nothing there".
    std::filesystem::create_symlink("loop.toml", file("loop.toml"));
    EXPECT_EQ(describe(load_or_create_config(file("loop.toml"))), "io error: Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(file("loop.toml")));

    std::filesystem::create_directory(file("folder.toml"));
    EXPECT_EQ(describe(load_or_create_config(file("folder.toml"))), "io error: Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(file("folder.toml")));

    // A named pipe would block the start for ever.
    ASSERT_EQ(::mkfifo(file("pipe.toml").c_str(), 0600), 0);
    {
        // PipeWatchdog watches the pipe while the load runs, and fired() being true means the load
        // blocked on it. The expected error shows the pipe is turned away by its file type instead
        // of being read.
        const test::PipeWatchdog watchdog({file("pipe.toml")});
        EXPECT_EQ(describe(load_or_create_config(file("pipe.toml"))), "io error: Is a named pipe, not a regular file");
        EXPECT_FALSE(watchdog.fired()) << "the load blocked on the named pipe";
    }
    EXPECT_EQ(test::file_type(file("pipe.toml")), S_IFIFO);
}

TEST_F(LoadOrCreateConfig, ReportsAFailedFirstWrite) {
    const auto path = file("missing-folder") / "velorinirc.toml";
    // The first write into a folder that does not exist fails with the system error, and the
    // folder is not created on the way.
    EXPECT_EQ(describe(load_or_create_config(path)), "io error: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(file("missing-folder")));
}

using LoadConfigFile = TempFolder;

TEST_F(LoadConfigFile, ValidatesEveryNetworkButNotTheirRelations) {
    const auto path = file("velorinirc.toml");
    NetworkConfig no_user = network("B");
    no_user.identity.username = "";
    write_bytes(path, serialize_app_config(AppConfig{"A", {network("A"), no_user}}).value());
    // Only the second network lacks a username, yet loading fails, because each network is
    // validated on its own.
    EXPECT_EQ(describe(load_config_file(path)), "username cannot be empty");

    // Duplicate names, an active name of no network, and no networks at all load.
    const AppConfig loose{"nowhere", {network("A"), network("A")}};
    write_bytes(path, serialize_app_config(loose).value());
    EXPECT_EQ(load_config_file(path).value(), loose);
    write_bytes(path, "active_network = \"\"\nnetworks = []\n");
    // An empty network list and an empty active name load as the default-constructed AppConfig.
    EXPECT_EQ(load_config_file(path).value(), AppConfig{});

    // Unlike load_or_create_config, a missing file is an error here; nothing is created.
    EXPECT_EQ(describe(load_config_file(file("absent.toml"))), "io error: No such file or directory");
}

using WriteConfigFile = TempFolder;

TEST_F(WriteConfigFile, WritesWithoutValidatingAndKeepsTheFileOwnerOnly) {
    const auto path = file("velorinirc.toml");
    write_bytes(path, "old");
    ::chmod(path.c_str(), 0644);
    // Empty names and a default identity would fail validation, yet the write succeeds, and the
    // 0644 mode set above comes back as 0600.
    const AppConfig invalid{"", {NetworkConfig("", IdentityConfig())}};
    ASSERT_EQ(describe(write_config_file(path, invalid)), "ok");
    EXPECT_EQ(read_bytes(path), serialize_app_config(invalid).value());
    EXPECT_EQ(file_mode(path), 0600u);
}

TEST_F(WriteConfigFile, WritesNothingWhenAPathCannotBeWritten) {
    const auto path = file("velorinirc.toml");
    write_bytes(path, "previous");
    AppConfig config = default_app_config();
    // A client certificate path whose bytes are not valid UTF-8 cannot be serialized, so the write
    // fails before the disk is touched: the old content stays and no temporary appears.
    config.networks[0].servers[0].tls.client_certificate = "\xFF.pem";
    EXPECT_EQ(describe(write_config_file(path, config)), "toml write error: path contains invalid UTF-8 characters");
    EXPECT_EQ(read_bytes(path), "previous");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});
}

using ConfigStoreSave = TempFolder;

TEST_F(ConfigStoreSave, RefusesAnInvalidNetworkAndKeepsTheFile) {
    const auto path = file("velorinirc.toml");
    const std::string previous = "active_network = \"A\" # hand-edited\nnetworks = []\n";
    write_bytes(path, previous);
    ConfigStore store{path, AppConfig{"A", {network("A"), network("B"), network("C")}}};
    store.config.networks[1].servers[0].port = 0;
    // Comparing against this copy shows that a refused save leaves the whole store unchanged, as
    // its operator== sees it.
    const ConfigStore before = store;

    EXPECT_EQ(describe(store.save()), "server port cannot be zero");
    EXPECT_EQ(read_bytes(path), previous);
    EXPECT_EQ(store, before);

    store.config.networks[1].servers[0].port = 6667;
    ASSERT_EQ(describe(store.save()), "ok");
    // Once the port is valid the save succeeds, and the file holds the store's networks rather
    // than the hand-edited text that was there.
    EXPECT_EQ(load_config_file(path).value(), store.config);
}

TEST_F(ConfigStoreSave, LeavesAFileItsOwnerMadeReadOnly) {
    const auto path = file("velorinirc.toml");
    ConfigStore store{path, default_app_config()};
    ASSERT_EQ(describe(store.save()), "ok");
    const std::string previous = read_bytes(path);
    ::chmod(path.c_str(), 0444);

    store.config.networks[0].identity.nickname = "changed";
    // The folder is writable, yet the save turns away a file its owner made read-only instead of
    // replacing it. It keeps the content and mode 0444 and leaves no temporary.
    EXPECT_EQ(describe(store.save()), "io error: File is read-only");
    EXPECT_EQ(read_bytes(path), previous);
    EXPECT_EQ(file_mode(path), 0444u);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});
}

TEST_F(ConfigStoreSave, StoresAnEmptyListAndAnActiveNameOfNoNetwork) {
    const auto path = file("velorinirc.toml");
    ConfigStore store{path, AppConfig{}};
    ASSERT_EQ(describe(store.save()), "ok");
    EXPECT_EQ(read_bytes(path), "active_network = \"\"\nnetworks = []\n");

    store.config.networks = {network("A")};
    // An active name that matches no network is saved as it is and survives a reload, where
    // find_active_network gives nullptr.
    store.set_active_network("Elsewhere");
    ASSERT_EQ(describe(store.save()), "ok");
    const auto reloaded = load_or_create_config(path);
    ASSERT_TRUE(reloaded) << describe(reloaded);
    EXPECT_EQ(reloaded->config.active_network, "Elsewhere");
    EXPECT_EQ(reloaded->find_active_network(), nullptr);
}

// Someone edits the file while the program runs: the next save reads it
// again and makes only the user's edits on what it holds now.
TEST_F(ConfigStoreSave, MakesTheUsersEditsOnAFileChangedSinceItWasLastWritten) {
    const auto path = file("velorinirc.toml");
    ConfigStore store = load_or_create_config(path).value();
    IdentityConfig identity = store.config.networks[0].identity;
    identity.nickname = identity.username = "first";
    store.replace_identity("Nimbrel", identity);
    ASSERT_EQ(describe(store.save()), "ok");

    // By hand: an alternate nickname, a second server and another network.
    AppConfig by_hand = load_config_file(path).value();
    // These three changes exist only in the file; the store does not see them before its next
    // save.
    by_hand.networks[0].identity.alternate_nicknames = {"alt1_", "alt1__"};
    by_hand.networks[0].servers.emplace_back("irc2.nimbrel.net", 7000, TransportKind::TlsTcp);
    by_hand.networks.push_back(network("Hand"));
    write_bytes(path, "# mine\n" + serialize_app_config(by_hand).value());

    // The user's edits were made on the copy held before the hand edit.
    NetworkConfig changed = store.config.networks[0];
    changed.auto_join = {"#new"};
    changed.identity.realname = "Real";
    // The whole network is upserted from the stale copy, which lacks the hand-made alternate
    // nicknames and second server. Those still survive below, because only the fields the user
    // changed, auto_join and realname, are carried onto the file's version.
    store.upsert_network(changed);
    store.set_active_network("Hand");
    ASSERT_EQ(describe(store.save()), "ok");

    AppConfig expected = by_hand;
    expected.networks[0].auto_join = {"#new"};
    expected.networks[0].identity.realname = "Real";
    expected.active_network = "Hand";
    EXPECT_EQ(load_config_file(path).value(), expected);
    // After the merge the store holds the merged result, not its own earlier copy.
    EXPECT_EQ(store.config, expected);
    EXPECT_EQ(file_mode(path), 0600u);

    // Unchanged since: the copy is written as it is.
    store.remove_network("Hand");
    // Removing the active network moves the active name to the first one left, Nimbrel. The bytes
    // match a fresh serialization, so the hand-added "# mine" line is gone.
    ASSERT_EQ(describe(store.save()), "ok");
    expected.networks.pop_back();
    expected.active_network = "Nimbrel";
    EXPECT_EQ(read_bytes(path), serialize_app_config(expected).value());
}

TEST_F(ConfigStoreSave, SeesAnEditThatKeptTheSizeAndTheTime) {
    const auto path = file("velorinirc.toml");
    ConfigStore store = load_or_create_config(path).value();
    const std::string text = read_bytes(path);
    const auto time = std::filesystem::last_write_time(path);
    std::string edited = text;
    // The replacement is also 11 characters, and the write time is put back afterwards, so the
    // file's size and time match the last save. The save must still notice the edit and take the
    // hand-made nickname into the store.
    edited.replace(edited.find("VelorinUser"), 11, "HandMadeNik");
    write_bytes(path, edited);
    std::filesystem::last_write_time(path, time);

    store.set_active_network("Other");
    ASSERT_EQ(describe(store.save()), "ok");
    EXPECT_EQ(store.config.networks[0].identity.nickname, "HandMadeNik");
    EXPECT_EQ(load_config_file(path).value(), store.config);
}

TEST_F(ConfigStoreSave, LeavesAChangedFileThatNoLongerLoadsAndSaysWhy) {
    const auto path = file("velorinirc.toml");
    ConfigStore store = load_or_create_config(path).value();
    const std::string broken = "active_network = \"Nimbrel\"\nnetworks = [\n";
    write_bytes(path, broken);

    store.set_active_network("Elsewhere");
    // The save refuses and says why, the broken file stays as written, and the change to the
    // active name waits in the store for a later save.
    const auto refused = store.save();
    EXPECT_TRUE(describe(refused).starts_with(
        "the file was changed outside the program and no longer loads, so it was left as it is: "
        "toml read error: TOML parse error at line 2, column 14"))
        << describe(refused);
    EXPECT_EQ(read_bytes(path), broken);
    EXPECT_EQ(store.config.active_network, "Elsewhere");

    // A network the file holds now that fails validation is a reason too.
    AppConfig invalid = default_app_config();
    // A nickname of one space is reported as empty, so this file parses but fails validation.
    invalid.networks[0].identity.nickname = " ";
    write_bytes(path, serialize_app_config(invalid).value());
    EXPECT_EQ(describe(store.save()),
              "the file was changed outside the program and no longer loads, so it was left as it is: "
              "nickname cannot be empty");

    // Mended by hand: the edit that waited is made on it.
    AppConfig mended = default_app_config();
    mended.networks[0].identity.realname = "Mended";
    write_bytes(path, serialize_app_config(mended).value());
    ASSERT_EQ(describe(store.save()), "ok");
    mended.active_network = "Elsewhere";
    EXPECT_EQ(load_config_file(path).value(), mended);
}

// Saves carried out elsewhere answer later, possibly after more edits.
TEST_F(ConfigStoreSave, AnsweredSavesBringTheFileEditsUnderLaterOnes) {
    const auto path = file("velorinirc.toml");
    ConfigStore store = load_or_create_config(path).value();
    // take_save hands out a numbered save as a pair that write_checked consumes. This first one is
    // taken before any edit is made.
    auto first = store.take_save(1);
    ASSERT_TRUE(first) << describe(first);
    store.set_active_network("A");
    auto second = store.take_save(2);
    ASSERT_TRUE(second) << describe(second);
    store.set_active_network("B");  // not handed out yet

    AppConfig by_hand = default_app_config();
    by_hand.networks.push_back(network("Hand"));
    write_bytes(path, serialize_app_config(by_hand).value());

    // The write function is passed in, so write_checked runs away from the store, as a save
    // carried out elsewhere would.
    const auto write = [](const std::filesystem::path& p, std::string_view t, std::filesystem::perms m) {
        return write_file_atomically(p, t, m);
    };
    auto written = write_checked(path, first->first, first->second, write);
    ASSERT_TRUE(written) << describe(written);
    // B, set last and never handed out, wins over A, which is still in flight.
    store.note_saved(1, std::optional<ConfigWritten>(*written));
    // What the file holds, with the edits still under way and waiting made again.
    AppConfig expected = by_hand;
    expected.active_network = "B";
    EXPECT_EQ(store.config, expected);

    // The second save knew the file before the hand edit: it merges as well.
    written = write_checked(path, second->first, second->second, write);
    ASSERT_TRUE(written) << describe(written);
    store.note_saved(2, std::optional<ConfigWritten>(*written));
    // The second save merged its change to A onto the hand-edited file, so the file's active name
    // is A.
    expected.active_network = "A";
    EXPECT_EQ(load_config_file(path).value(), expected);
    EXPECT_TRUE(store.in_flight.empty());

    // A failed save hands its edits to the next one.
    store.set_active_network("C");
    ASSERT_TRUE(store.take_save(3));
    store.note_saved(3, fail(ConfigError{Io{"No space left on device"}}));
    // The failure puts the save's edits back as unsaved. Two remain, the B and C changes to the
    // active name, and the next save writes them, ending with C.
    EXPECT_EQ(store.unsaved.size(), 2u);
    ASSERT_EQ(describe(store.save()), "ok");
    EXPECT_EQ(load_config_file(path).value().active_network, "C");
}

TEST(ConfigStore, FindActiveNetworkComparesNamesExactly) {
    ConfigStore store = store_of({network("A", "first"), network("B"), network("A", "second")}, "A");
    ASSERT_NE(store.find_active_network(), nullptr);
    EXPECT_EQ(store.find_active_network(), &store.config.networks[0]);

    // A different case, a trailing space and the empty name all miss, because names compare
    // exactly.
    for (const char* other : {"a", "A ", ""}) {
        store.set_active_network(other);
        EXPECT_EQ(store.find_active_network(), nullptr) << other;
    }
    store.upsert_network(network(""));
    // After the loop the active name is empty, so the network with an empty name, appended fourth,
    // is the one found.
    EXPECT_EQ(store.find_active_network(), &store.config.networks[3]);
}

TEST(ConfigStore, RemoveNetworkMovesTheActiveName) {
    struct Case {
        const char* name;
        std::vector<std::string> networks;
        std::string active;
        std::string removed;
        std::vector<std::string> remaining;
        std::string new_active;
    };
    // When the active network goes, the first remaining network becomes active, or the empty name
    // when none remain. That happens even when no network had the active name. Removal is
    // case-sensitive and leaves the active name alone when the active network stays.
    const Case cases[] = {
        {"active removed, first remaining takes over", {"A", "B", "C"}, "B", "B", {"A", "C"}, "A"},
        {"only network removed", {"A"}, "A", "A", {}, ""},
        {"every copy of a name removed", {"A", "B", "A"}, "B", "A", {"B"}, "B"},
        {"absent name that is active still moves it", {"A", "B"}, "Gone", "Gone", {"A", "B"}, "A"},
        {"names differ by case", {"net", "Net"}, "net", "Net", {"net"}, "net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NetworkConfig> networks;
        for (const std::string& n : c.networks) networks.push_back(network(n));
        ConfigStore store = store_of(networks, c.active);
        store.remove_network(c.removed);
        EXPECT_EQ(names(store), c.remaining);
        EXPECT_EQ(store.config.active_network, c.new_active);
    }
}

TEST(ConfigStore, UpsertReplacesTheFirstOfItsNameOrAppends) {
    ConfigStore store = store_of({network("A", "one"), network("B"), network("A", "two")}, "B");
    store.upsert_network(network("A", "three"));
    EXPECT_EQ(names(store), (std::vector<std::string>{"A", "B", "A"}));
    // Of the two networks named A, only the first is replaced, in place; the second keeps nickname
    // two.
    EXPECT_EQ(store.config.networks[0].identity.nickname, "three");
    EXPECT_EQ(store.config.networks[2].identity.nickname, "two");

    // A name that differs only in case counts as a new network and is appended at the end. The
    // active name is not touched by upserts.
    store.upsert_network(network("a"));
    EXPECT_EQ(names(store), (std::vector<std::string>{"A", "B", "A", "a"}));
    EXPECT_EQ(store.config.active_network, "B");
}

TEST(ConfigStore, ReplaceIdentityChangesOnlyTheFirstMatch) {
    ConfigStore store = store_of({network("A", "one"), network("A", "two")}, "A");
    IdentityConfig identity("new", "newuser", "Real");
    identity.alternate_nicknames = {"new_"};
    store.replace_identity("A", identity);
    EXPECT_EQ(store.config.networks[0].identity, identity);
    EXPECT_EQ(store.config.networks[1].identity.nickname, "two");

    const ConfigStore before = store;
    store.replace_identity("a", IdentityConfig("x", "x", "x"));
    // A name that differs in case matches nothing, so the store stays exactly as before.
    EXPECT_EQ(store, before);
}

}  // namespace
}  // namespace velorin::config
