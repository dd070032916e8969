/*
 * Tests the guards that keep oversized input away from the TOML reader and writer.
 * find_too_deep_key reports where a key nests past max_key_depth, parse_app_config turns that into
 * a positioned read error, and the loaders refuse files over max_toml_file_size. Depth counts
 * dotted segments, header segments, array-of-tables elements, inline tables and array levels, and
 * each table header starts the count again from the root. A fault position is the 1-based line and
 * column where the segment or bracket that first crosses the limit begins; in a plain dotted key,
 * segment k starts at column 2k − 1. The size tests write into a temporary folder and check what
 * is left on disk after a refusal.
 */
#include "config/toml_limits.hpp"

#include "config/store.hpp"
#include "config_test_support.hpp"

#include <optional>
#include <string>

namespace velorin::config {
namespace {

// "a.a.a": a dotted key of `levels` segments.
std::string dotted(std::size_t levels, std::string_view segment = "a") {
    std::string key;
    for (std::size_t i = 0; i < levels; ++i) {
        if (i > 0) key += '.';
        key += segment;
    }
    return key;
}

// Gives `levels` opening brackets followed by as many closing ones, e.g. 3 gives "[[[]]]", one
// array level per bracket pair.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

constexpr std::size_t limit = max_key_depth;

// The "[[...]]" case shows that an array-of-tables header adds a level for its element, so limit
// segments already cross the limit and the last segment is reported. Likewise "x = " plus limit
// brackets reports the limit-th '[' at column 4 + limit, because x itself is the first level.
TEST(FindTooDeepKey, CountsEveryWayOfNesting) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<TextPosition> fault;  // where the segment or bracket at fault begins
    };
    // Each column follows from 2k − 1 for segment k. In "blanks around the dots", "a . b .\t"
    // takes 8 columns and holds two segments, so the limit − 1 segments after it start at column
    // 9, and the (limit + 1)-th overall starts at 9 + 2·(limit − 2) = 2·limit + 5.
    const Case cases[] = {
        {"dotted key at the limit", dotted(limit) + " = 1\n", std::nullopt},
        {"dotted key one level deeper", dotted(limit + 1) + " = 1\n", TextPosition{1, 2 * limit + 1}},
        {"blanks around the dots", "a . b .\t" + dotted(limit - 1) + " = 1\n", TextPosition{1, 2 * limit + 5}},
        {"quoted segments count once each", "\"x.y\".'z.w'." + dotted(limit - 1) + " = 1\n", TextPosition{1, 12 + 2 * (limit - 2) + 1}},
        {"table header", "[" + dotted(limit + 1) + "]\n", TextPosition{1, 2 * limit + 2}},
        {"array of tables header counts its element", "[[" + dotted(limit) + "]]\n", TextPosition{1, 2 * limit + 1}},
        {"keys below a header", "[" + dotted(100) + "]\n" + dotted(limit - 100) + " = 1\n" + dotted(limit - 99) + " = 1\n",
         TextPosition{3, 2 * (limit - 100) + 1}},
        {"each header starts again from the root",
         "[" + dotted(100) + "]\n[" + dotted(100, "b") + "]\n" + dotted(28, "c") + " = 1\n", std::nullopt},
        {"inline tables below their key", "x = { y = { " + dotted(limit - 2) + " = 1 } }\n", std::nullopt},
        {"inline tables one level deeper", "x = { y = { " + dotted(limit - 1) + " = 1 }, z = 2 }\n",
         TextPosition{1, 12 + 2 * (limit - 2) + 1}},
        {"array levels", "x = " + nested_arrays(limit - 1) + "\n", std::nullopt},
        {"array levels one deeper", "x = " + nested_arrays(limit) + "\n", TextPosition{1, 4 + limit}},
        {"a table inside arrays", "x = [1, [{ " + dotted(limit - 4) + " = [] }]]\n", std::nullopt},
        {"a table inside arrays one deeper", "x = [1, [{ " + dotted(limit - 2) + " = true }]]\n",
         TextPosition{1, 12 + 2 * (limit - 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fault = find_too_deep_key(c.text);
        // Only the start of the reported span is compared, and an expected nullopt requires that
        // no fault is found at all.
        EXPECT_EQ(fault ? std::optional(fault->begin) : std::nullopt, c.fault);
    }
}

// Dots and brackets inside strings, comments and values are no nesting; and
// every string must end where TOML ends it, or a deep key after it would be
// missed.
TEST(FindTooDeepKey, ReadsStringsAndCommentsAsTomlDoes) {
    // Its (limit + 1)-th segment begins at column 2·limit + 1 of whatever line it lands on, and
    // that column is all the loop checks.
    const std::string deep = dotted(limit + 1) + " = 1\n";
    // Packs dots, brackets and braces far past the limit, so counting any of them as nesting would
    // raise a fault in the prefix alone.
    const std::string hidden = dotted(limit + 1) + " [[[[ {{{{ " + nested_arrays(limit + 1);
    struct Case {
        const char* name;
        std::string before;  // text that must not count, and after which counting goes on
    };
    const Case cases[] = {
        {"comment", "# " + hidden + "\n"},
        {"comment after a value", "x = 1 # " + hidden + "\n"},
        {"basic string value with escaped quotes", "x = \"\\\"" + hidden + "\\\\\"\n"},
        {"literal string keeps its backslash", "x = 'C:\\'\ny = '" + hidden + "'\n"},
        {"multi-line basic string", "x = \"\"\"\n" + hidden + "\n\\\"\"\" \"\" \"\"\"\n"},
        {"multi-line string ending in two quotes", "x = \"\"\"" + hidden + "\"\"\"\"\"\n"},
        {"multi-line literal string", "x = '''\n" + hidden + "\n'' ''''\n"},
        {"quoted key", "\"" + hidden + "\" = 1\n"},
        {"strings in arrays and inline tables", "x = [\"" + hidden + "\", '" + hidden + "']\ny = { \"" + hidden + "\" = '.' }\n"},
        {"numbers and dates", "x = [1.5, -0.0e3, 1979-05-27 07:32:00.999-07:00, inf, 0x1F]\n"},
        {"line breaks of either kind", "x = [\r\n  1,\r\n  # " + hidden + "\r\n]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prefix alone must pass, and with `deep` appended the fault must be the one in
        // `deep`. A string read as ending too early or too late would hide that fault or move it.
        EXPECT_EQ(find_too_deep_key(c.before), std::nullopt);
        const auto fault = find_too_deep_key(c.before + deep);
        EXPECT_EQ(fault ? std::optional(fault->begin.column) : std::nullopt, 2 * limit + 1);
    }
}

// A key so deep that the parser's recursion overflows the stack.
const std::string crashing_key = dotted(35000) + " = 1\n";

TEST(ParseAppConfig, RefusesAKeyNestedTooDeeply) {
    // 35000 segments. The error sits at column 257 = 2·129 − 1, the start of segment 129, which
    // agrees with the 128 levels named in the message.
    const auto parsed = parse_app_config(crashing_key);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "key path nested too deeply (more than 128 levels)");
    const std::string shown = format_toml_read_error(parsed.error());
    EXPECT_TRUE(shown.starts_with("TOML parse error at line 1, column 257\n")) << shown.substr(0, 80);
    EXPECT_TRUE(shown.ends_with("^\nkey path nested too deeply (more than 128 levels)"));

    const auto header = parse_app_config("active_network = \"\"\nnetworks = []\n[" + dotted(20000) + "]\n");
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().span->begin, (TextPosition{3, 2 * limit + 2}));
}

// A syntax fault before the deep key is what the parser reports.
TEST(ParseAppConfig, ASyntaxErrorBeforeADeepKeyIsReportedAsSuch) {
    const auto parsed = parse_app_config("active_network = \"x\"\nnetworks = [1,,2]\n" + crashing_key);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "Error while parsing array: expected value or closing ']', saw comma");
}

using LoadLimits = testing::TempFolder;

const ConfigError too_large{Io{"file is larger than 8 MiB"}};

TEST_F(LoadLimits, ADeepKeyOrAnOversizedFileIsAnError) {
    const auto path = file("velorinirc.toml");
    // The read error reaches the caller formatted behind a "toml read error: " prefix.
    write_bytes(path, crashing_key);
    auto loaded = load_or_create_config(path);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(format_config_error(loaded.error()).starts_with("toml read error: TOML parse error at line 1, column 257"));

    // Exactly the limit still loads; one byte more does not.
    const std::string valid = *serialize_app_config(default_app_config());
    std::string padded = valid + "#";
    // valid, then '#', then (max − valid.size() − 2) x's, then '\n' gives exactly
    // max_toml_file_size bytes, all of the padding inside a comment.
    padded.append(max_toml_file_size - padded.size() - 1, 'x').append("\n");
    write_bytes(path, padded);
    ASSERT_EQ(std::filesystem::file_size(path), max_toml_file_size);
    EXPECT_TRUE(load_config_file(path));

    write_bytes(path, padded + "\n");
    EXPECT_EQ(load_config_file(path).error(), too_large);

    // A huge file is refused without being read whole (it is sparse on disk).
    std::filesystem::resize_file(path, std::uintmax_t{10} << 30);
    EXPECT_EQ(load_or_create_config(path).error(), too_large);
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t{10} << 30);
}

// A file the reader takes can grow when it is written back (here each tab of
// a literal string becomes an escape of two characters): the save is refused
// rather than leave a file the next start would refuse.
TEST_F(LoadLimits, ASaveThatTheReaderWouldRefuseKeepsThePreviousFile) {
    const auto path = file("velorinirc.toml");
    std::string text = *serialize_app_config(default_app_config());
    const std::string realname = "realname = \"VelorinIRC\"";
    ASSERT_NE(text.find(realname), std::string::npos);
    // Half the limit in tabs counts once per tab when read, but each tab is written back as the
    // two characters \t. The tabs alone then take about the whole limit, and the rest of the file
    // pushes the saved text past it.
    text.replace(text.find(realname), realname.size(), "realname = '" + std::string(max_toml_file_size / 2, '\t') + "'");
    write_bytes(path, text);

    auto store = load_or_create_config(path);
    ASSERT_TRUE(store);
    // The refusal is a TomlWrite error, the file keeps its exact bytes, and no other entry is left
    // in the folder.
    EXPECT_EQ(store->save().error(), ConfigError{TomlWrite{"file would be larger than 8 MiB"}});
    EXPECT_EQ(read_bytes(path), text);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velorinirc.toml"});
}

TEST_F(LoadLimits, TenThousandNetworksAreWrittenAndReadBack) {
    AppConfig config;
    // Each network carries a server with a password, two alternate nicknames and a channel, so the
    // saved file passes 4,000,000 bytes and must still be saved and read back in full.
    for (int i = 0; i < 10000; ++i) {
        NetworkConfig network = default_network_config("nick" + std::to_string(i));
        network.name = "Network " + std::to_string(i);
        network.servers.front().host = "irc" + std::to_string(i) + ".example.org";
        network.servers.front().password = "secret";
        network.identity.alternate_nicknames = {"nick_", "nick__"};
        network.auto_join.push_back("#help");
        config.networks.push_back(std::move(network));
    }
    config.active_network = "Network 9999";
    const auto path = file("velorinirc.toml");
    // The store starts from the in-memory config, and save writes it to path.
    ConfigStore store{path, config};

    const auto saved = store.save();
    ASSERT_TRUE(saved) << format_config_error(saved.error());
    EXPECT_GT(std::filesystem::file_size(path), 4'000'000u);
    const auto loaded = load_or_create_config(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->config, config);
}

}  // namespace
}  // namespace velorin::config
