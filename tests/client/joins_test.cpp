/*
 * Tests how comma-separated JOIN channel and key lists become requests, and how requests are
 * packed back into JOIN lines. parse_join_list pairs names and keys by position. build_join_lines
 * puts keyed channels first and fills each line up to 512 bytes. The packing test reads its own
 * output back through parse_join_list to check the order, the keys and the fullness of each line.
 */
#include "client/joins.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin::client {
namespace {

// Keys pair with channels by index. A channel past the end of the key list, or one with an empty
// key, gets no key. An empty channel name is dropped together with its key, so the third name
// still pairs with k3. Surplus keys are ignored.
TEST(ParseJoinList, PairsChannelsAndKeysByPosition) {
    struct Case {
        const char* name;
        std::string_view channels;
        std::string_view keys;
        std::vector<JoinRequest> requests;
    };
    const Case cases[] = {
        {"one", "#a", "", {{"#a"}}},
        {"keys for the first ones", "#a,#b,#c", "k1,k2", {{"#a", "k1"}, {"#b", "k2"}, {"#c"}}},
        {"an empty key is none", "#a,#b", ",k2", {{"#a"}, {"#b", "k2"}}},
        {"an empty name goes with its key", "#a,,#c", "k1,k2,k3", {{"#a", "k1"}, {"#c", "k3"}}},
        {"more keys than channels", "#a", "k1,k2", {{"#a", "k1"}}},
        {"nothing", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_join_list(c.channels, c.keys), c.requests);
    }
}

// Concatenates the wire form of each line, CR LF included; value() assumes every line serializes.
std::string wire(const std::vector<protocol::OutgoingMessage>& lines) {
    std::string out;
    for (const auto& line : lines) out += protocol::to_wire_line(line).value();
    return out;
}

TEST(BuildJoinLines, PacksChannelsIntoLinesOfAtMost512BytesWithTheKeyedOnesFirst) {
    std::vector<JoinRequest> requests;
    // Sixty names of about 30 bytes each cannot share one 512-byte line, and i % 20 == 7 gives
    // keys to channels 7, 27 and 47.
    for (int i = 0; i < 60; ++i) {
        JoinRequest request{"#a-rather-long-channel-name-" + std::to_string(i)};
        if (i % 20 == 7) request.key = "key" + std::to_string(i);
        requests.push_back(std::move(request));
    }
    const auto lines = build_join_lines(requests);
    ASSERT_GT(lines.size(), 1u);

    std::vector<std::string> joined;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const std::string text = protocol::to_wire_line(line).value();
        SCOPED_TRACE(text);
        EXPECT_LE(text.size(), 512u);
        ASSERT_EQ(line.command, "JOIN");
        ASSERT_FALSE(line.trailing);
        ASSERT_GE(line.params.size(), 1u);
        ASSERT_LE(line.params.size(), 2u);
        // Parsing the line's own parameters back recovers which key belongs to which channel.
        for (const JoinRequest& r : parse_join_list(line.params[0], line.params.size() > 1 ? line.params[1] : "")) {
            joined.push_back(r.channel);
            if (r.key) keys.push_back(r.channel + "=" + *r.key);
        }
        // Each line is full: the next line's first channel would not have fitted.
        if (i + 1 < lines.size()) {
            const std::string& next = lines[i + 1].params[0];
            // The 1 is the comma that would have joined the next line's first channel onto this
            // one.
            EXPECT_GT(text.size() + 1 + next.substr(0, next.find(',')).size(), 512u);
        }
    }
    // Every channel once, whole; the keyed ones first, each with its key.
    std::vector<std::string> expected;
    for (const auto& r : requests) {
        if (r.key) expected.push_back(r.channel);
    }
    for (const auto& r : requests) {
        if (!r.key) expected.push_back(r.channel);
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(keys, (std::vector<std::string>{"#a-rather-long-channel-name-7=key7", "#a-rather-long-channel-name-27=key27",
                                              "#a-rather-long-channel-name-47=key47"}));
}

TEST(BuildJoinLines, FewChannelsGoInOneLineAndOneTooLongGoesAlone) {
    // Keyed #a moves ahead of #b and #c, so its single key lines up with the first channel.
    EXPECT_EQ(wire(build_join_lines({{"#b"}, {"#a", "k"}, {"#c"}})), "JOIN #a,#b,#c k\r\n");
    EXPECT_TRUE(build_join_lines({}).empty());

    const std::string huge = "#" + std::string(600, 'x');
    // A channel longer than a whole line is still sent, on a line of its own, and the channels on
    // either side are not packed in with it.
    EXPECT_EQ(wire(build_join_lines({{"#a"}, {huge}, {"#b"}})), "JOIN #a\r\nJOIN " + huge + "\r\nJOIN #b\r\n");
}

}  // namespace
}  // namespace velorin::client
