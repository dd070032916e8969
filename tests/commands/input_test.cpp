/*
 * Checks that parse_input turns a typed line into the right InputCommand alternative with its
 * fields, and that parse_part_args splits a PART argument string. A table of lines and expected
 * commands drives one looped test, with each row traced by its escaped line. The PrintTo overload
 * lets gtest name the alternative and its fields when two commands differ. The rows pin the edge
 * rules: which whitespace is blank, when a slash starts a command, how command words match, and
 * which missing arguments give Empty rather than a command with absent fields.
 */
#include "commands/input.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velorin::commands {

// Names the kind on failure instead of printing the variant's bytes.
void PrintTo(const InputCommand& command, std::ostream* os) {
    // Indexed by command.index(), so the names must follow InputCommand's alternatives in
    // declaration order, one per alternative. Adding, removing or reordering an alternative needs
    // the same change here, or the printed name is wrong or the index runs past the array's end.
    static constexpr const char* kinds[] = {"Empty", "Help", "Quit",   "Join",    "Part",  "Msg",
                                            "Whois", "Raw",  "Say",    "Me",      "List",  "Topic",
                                            "Kick",  "Away", "Notice", "Wallops", "Kill"};
    const auto optional = [](const std::optional<std::string>& text) { return text.value_or("<none>"); };
    *os << kinds[command.index()];
    // Empty, Help and List match no branch below, so they print as the bare kind name.
    std::visit(
        [os, &optional](const auto& fields) {
            using T = std::decay_t<decltype(fields)>;
            if constexpr (std::is_same_v<T, Quit>) *os << "(" << fields.reason << ")";
            else if constexpr (std::is_same_v<T, Join>) {
                *os << "(";
                for (const auto& channel : fields.channels) *os << "[" << channel << "]";
                *os << " keys ";
                for (const auto& key : fields.keys) *os << "[" << key << "]";
                *os << ")";
            }
            else if constexpr (std::is_same_v<T, Part>)
                *os << "(" << fields.channel.value_or("<none>") << ", " << fields.reason.value_or("<none>") << ")";
            else if constexpr (std::is_same_v<T, Msg>) *os << "(" << fields.target << ", " << fields.text << ")";
            else if constexpr (std::is_same_v<T, Whois>) *os << "(" << fields.nick << ")";
            else if constexpr (std::is_same_v<T, Raw>) *os << "(" << fields.line << ")";
            else if constexpr (std::is_same_v<T, Say> || std::is_same_v<T, Me> || std::is_same_v<T, Wallops>)
                *os << "(" << fields.text << ")";
            else if constexpr (std::is_same_v<T, Topic>)
                *os << "(" << optional(fields.channel) << ", " << optional(fields.text) << ")";
            else if constexpr (std::is_same_v<T, Kick>)
                *os << "(" << optional(fields.channel) << ", " << fields.nick << ", " << optional(fields.reason) << ")";
            else if constexpr (std::is_same_v<T, Away>) *os << "(" << optional(fields.text) << ")";
            else if constexpr (std::is_same_v<T, Notice>) *os << "(" << fields.target << ", " << fields.text << ")";
            else if constexpr (std::is_same_v<T, Kill>) *os << "(" << fields.nick << ", " << fields.reason << ")";
        },
        command);
}

namespace {

struct InputCase {
    // Each view points at a string literal in the table below, and those literals last for the
    // whole run.
    std::string_view line;
    InputCommand expected;
};

// Leading and trailing whitespace, including the ideographic space U+3000 and the no-break space
// U+00A0, is trimmed, and a line that trims to nothing is Empty. A slash starts a command only as
// the first non-blank character. The command word matches whole and regardless of case, so /joinx
// and /méé fall through to Raw holding the text after the slash, with inner spacing kept. A
// missing required argument gives Empty, while /part, /topic, /kick and /away keep their kind with
// absent fields. In /join, empty comma items are kept and a third word is dropped.
const InputCase input_cases[] = {
    {"", Empty{}},
    {"   ", Empty{}},
    {"\t\u3000\r\n", Empty{}},
    {"  hello  ", Say{"hello"}},
    {"hello /quit", Say{"hello /quit"}},
    {"\u3000 hi  there\u00A0", Say{"hi  there"}},
    {" /join #chan", Join{{"#chan"}}},
    {"/JOIN #chan", Join{{"#chan"}}},
    {"/join", Empty{}},
    {"/join   ", Empty{}},
    // As IRC's JOIN reads it: channels, then keys, both by commas.
    {"/join #a #b", Join{{"#a"}, {"#b"}}},
    {"/join\t#tabbed", Join{{"#tabbed"}}},
    {"/join #a,#b,#c k1,k2", Join{{"#a", "#b", "#c"}, {"k1", "k2"}}},
    {"/join #a,,#c ,k2 ignored", Join{{"#a", "", "#c"}, {"", "k2"}}},
    {"/quit", Quit{"VelorinIRC closing"}},
    {"/quit  see you  ", Quit{"see you"}},
    {"/part", Part{}},
    {"/part #chan", Part{"#chan", std::nullopt}},
    {"/part #chan good night", Part{"#chan", "good night"}},
    {"/part   #chan    see  you ", Part{"#chan", "see  you"}},
    {"/msg bob hi there", Msg{"bob", "hi there"}},
    {"/msg bob    spaced   text ", Msg{"bob", "spaced   text"}},
    {"/msg bob", Empty{}},
    {"/msg bob   ", Empty{}},
    {"/msg", Empty{}},
    {"/me waves", Me{"waves"}},
    {"/ME  waves  twice ", Me{"waves  twice"}},
    {"/me", Empty{}},
    {"/whois bob extra", Whois{"bob"}},
    {"/whois", Empty{}},
    {"/raw", Raw{""}},
    {"/raw PRIVMSG #c :x", Raw{"PRIVMSG #c :x"}},
    {"/raw   NOTICE  a  :b  ", Raw{"NOTICE  a  :b"}},
    {"/NAMES #chan", Raw{"NAMES #chan"}},
    {"/mode  #chan   +o  bob", Raw{"mode  #chan   +o  bob"}},
    {"/", Raw{""}},
    {"//x", Raw{"/x"}},
    {"/ join #a", Raw{" join #a"}},
    {"/help me", Help{}},
    {"/HELP", Help{}},
    {"/LIST", List{}},
    {"/list >10", List{}},
    {"/joinx #a", Raw{"joinx #a"}},
    // The free-text commands keep every word of their last parameter.
    {"/topic #c new  topic words ", Topic{"#c", "new  topic words"}},
    {"/TOPIC new topic words", Topic{std::nullopt, "new topic words"}},
    {"/topic #c", Topic{"#c", std::nullopt}},
    {"/topic", Topic{}},
    {"/topic  ", Topic{}},
    // A first word that is a channel name names the channel, whatever its prefix.
    {"/topic &local words", Topic{"&local", "words"}},
    {"/kick #c bob some reason", Kick{"#c", "bob", "some reason"}},
    {"/kick bob  some reason ", Kick{std::nullopt, "bob", "some reason"}},
    {"/kick #c bob", Kick{"#c", "bob", std::nullopt}},
    {"/kick bob", Kick{std::nullopt, "bob", std::nullopt}},
    {"/kick #c", Kick{"#c", "", std::nullopt}},
    {"/kick", Kick{}},
    {"/away gone for  lunch ", Away{"gone for  lunch"}},
    {"/away", Away{}},
    {"/AWAY   ", Away{}},
    {"/notice bob two words", Notice{"bob", "two words"}},
    {"/notice #c  hello all ", Notice{"#c", "hello all"}},
    {"/notice bob", Empty{}},
    {"/notice", Empty{}},
    {"/wallops back in five", Wallops{"back in five"}},
    {"/wallops", Empty{}},
    {"/kill bob spam and more", Kill{"bob", "spam and more"}},
    {"/kill bob", Empty{}},
    {"/kill", Empty{}},
    {"/topicx #c words", Raw{"topicx #c words"}},
    {"/méé x", Raw{"méé x"}},
};

TEST(ParseInput, RecognisesEachCommandAndItsArguments) {
    for (const auto& c : input_cases) {
        // Printing the line with escapes lets a failure tell apart rows that differ only in
        // whitespace or non-ASCII characters.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        // EXPECT rather than ASSERT, so one bad row does not hide failures in later rows.
        EXPECT_EQ(parse_input(c.line), c.expected);
    }
}

// parse_part_args takes only the text after the command word. Blank input gives a Part with
// neither a channel nor a reason, and the reason keeps its inner spacing but loses its outer
// spacing.
TEST(ParsePartArgs, TakesAnOptionalChannelAndReason) {
    EXPECT_EQ(parse_part_args(" \t "), Part{});
    EXPECT_EQ(parse_part_args("#a"), (Part{"#a", std::nullopt}));
    EXPECT_EQ(parse_part_args("  #a   "), (Part{"#a", std::nullopt}));
    EXPECT_EQ(parse_part_args("#a  bye  now "), (Part{"#a", "bye  now"}));
}

}  // namespace
}  // namespace velorin::commands
