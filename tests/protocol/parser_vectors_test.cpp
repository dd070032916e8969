// The public IRC parser test vectors, read from their YAML files at test time.
//
// This client deliberately differs from the vectors' atoms in four ways, and
// the checks below assert the client's own form:
// - Tag values stay raw: escapes are not decoded, and a repeated key is kept
//   as often as it stands, in line order. Cases whose values hold escapes or
//   repeated keys are listed in raw_tag_cases with the client's tags.
// - A tag without "=" has no value; the vectors write it as "".
// - `params` holds only the middle parameters: the vectors' last parameter is
//   the client's trailing parameter whenever the line gives one with ":".
// - A prefix part that would be empty is absent; the vectors write it as "".
// And one more that the vectors leave to the implementation: the command word
// is ASCII upper-cased ("foo" becomes "FOO").
//
// msg-join.yaml describes building lines from atoms. The client builds only
// lines without tags and without a source, so the cases with tags or a source
// do not apply; the others must render to one of their listed matches.

#include "protocol/outgoing.hpp"
#include "protocol/parser.hpp"
#include "util/text.hpp"

#include "protocol_printers.hpp"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velorin::protocol {
namespace {

const std::string vectors_dir = std::string(VELORIN_TESTDATA_DIR) + "/irc-parser-tests/";

YAML::Node load_tests(const std::string& file) {
    const YAML::Node root = YAML::LoadFile(vectors_dir + file);
    return root["tests"];
}

std::optional<std::string> optional_string(const YAML::Node& node) {
    if (!node || node.IsNull()) return std::nullopt;
    return node.as<std::string>();
}

std::vector<std::string> string_list(const YAML::Node& node) {
    std::vector<std::string> out;
    if (!node) return out;
    for (const auto& item : node) out.push_back(item.as<std::string>());
    return out;
}

// The client's tags for the vectors whose values hold escapes or repeat a key.
const std::map<std::string, std::vector<MessageTag>> raw_tag_cases = {
    {"@a=b\\\\and\\nk;c=72\\s45;d=gh\\:764 foo", {{"a", "b\\\\and\\nk"}, {"c", "72\\s45"}, {"d", "gh\\:764"}}},
    {"@foo=\\\\\\\\\\:\\\\s\\s\\r\\n COMMAND", {{"foo", "\\\\\\\\\\:\\\\s\\s\\r\\n"}}},
    {"@tag1=value\\\\ntest COMMAND", {{"tag1", "value\\\\ntest"}}},
    {"@tag1=value\\1 COMMAND", {{"tag1", "value\\1"}}},
    {"@tag1=value1\\ COMMAND", {{"tag1", "value1\\"}}},
    {"@tag1=1;tag2=3;tag3=4;tag1=5 COMMAND", {{"tag1", "1"}, {"tag2", "3"}, {"tag3", "4"}, {"tag1", "5"}}},
    {"@tag1=1;tag2=3;tag3=4;tag1=5;vendor/tag2=8 COMMAND",
     {{"tag1", "1"}, {"tag2", "3"}, {"tag3", "4"}, {"tag1", "5"}, {"vendor/tag2", "8"}}},
};

TEST(ParserVectors, SplitsMessagesLikeTheVectorsInTheClientsForm) {
    const YAML::Node tests = load_tests("msg-split.yaml");
    ASSERT_TRUE(tests && tests.IsSequence());
    ASSERT_GT(tests.size(), 30u);

    std::set<std::string> raw_cases_seen;
    for (const auto& test : tests) {
        const std::string input = test["input"].as<std::string>();
        const YAML::Node atoms = test["atoms"];
        SCOPED_TRACE(::testing::PrintToString(input));

        const auto parsed = parse_line(input);
        ASSERT_TRUE(parsed.has_value()) << ::testing::PrintToString(parsed.error());

        if (const auto raw = raw_tag_cases.find(input); raw != raw_tag_cases.end()) {
            raw_cases_seen.insert(input);
            EXPECT_EQ(parsed->tags, raw->second);
        } else {
            std::vector<std::pair<std::string, std::string>> expected_tags;
            for (const auto& tag : atoms["tags"]) {
                expected_tags.emplace_back(tag.first.as<std::string>(), tag.second.as<std::string>());
            }
            std::vector<std::pair<std::string, std::string>> tags;
            for (const auto& tag : parsed->tags) {
                EXPECT_EQ(tag.value.has_value(), input.find(tag.key + "=") != std::string::npos) << tag.key;
                tags.emplace_back(tag.key, tag.value.value_or(""));
            }
            EXPECT_EQ(tags, expected_tags);
        }

        const auto source = optional_string(atoms["source"]);
        ASSERT_EQ(parsed->prefix.has_value(), source.has_value());
        if (source) {
            EXPECT_EQ(parsed->prefix->raw, *source);
        }

        EXPECT_EQ(parsed->command, to_ascii_upper(atoms["verb"].as<std::string>()));

        const std::vector<std::string> expected_params = string_list(atoms["params"]);
        std::vector<std::string> params = parsed->params;
        if (parsed->trailing) params.push_back(*parsed->trailing);
        EXPECT_EQ(params, expected_params);
    }
    for (const auto& [input, tags] : raw_tag_cases) {
        EXPECT_TRUE(raw_cases_seen.count(input)) << "no such vector: " << input;
    }
}

TEST(ParserVectors, SplitsSourcesLeavingEmptyPartsAbsent) {
    const YAML::Node tests = load_tests("userhost-split.yaml");
    ASSERT_TRUE(tests && tests.IsSequence());
    ASSERT_GT(tests.size(), 5u);
    for (const auto& test : tests) {
        const std::string source = test["source"].as<std::string>();
        const YAML::Node atoms = test["atoms"];
        SCOPED_TRACE(::testing::PrintToString(source));
        const MessagePrefix expected{source, optional_string(atoms["nick"]), optional_string(atoms["user"]),
                                     optional_string(atoms["host"])};
        EXPECT_EQ(parse_prefix(source), expected);
    }
}

TEST(ParserVectors, RendersOutgoingLinesToOneOfTheirMatches) {
    const YAML::Node tests = load_tests("msg-join.yaml");
    ASSERT_TRUE(tests && tests.IsSequence());
    int applicable = 0;
    for (const auto& test : tests) {
        const YAML::Node atoms = test["atoms"];
        if (atoms["tags"] || atoms["source"]) continue;
        ++applicable;
        SCOPED_TRACE(test["desc"].as<std::string>());

        std::vector<std::string> matches;
        for (const auto& match : string_list(test["matches"])) {
            const auto space = match.find(' ');
            matches.push_back(to_ascii_upper(match.substr(0, space)) +
                              (space == std::string::npos ? "" : match.substr(space)) + "\r\n");
        }

        // Every parameter but the last goes in the middle; the last is the trailing.
        std::vector<std::string> params = string_list(atoms["params"]);
        OutgoingMessage message = new_outgoing_message(atoms["verb"].as<std::string>());
        if (!params.empty()) {
            message.trailing = params.back();
            params.pop_back();
        }
        for (auto& param : params) message.push_param(std::move(param));

        const std::string wire = to_wire_line(message).value();
        EXPECT_NE(std::find(matches.begin(), matches.end(), wire), matches.end()) << ::testing::PrintToString(wire);
    }
    EXPECT_GE(applicable, 4);
}

}  // namespace
}  // namespace velorin::protocol
