#include "commands/input.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velorin::commands {

// Names the kind on failure instead of printing the variant's bytes.
void PrintTo(const InputCommand& command, std::ostream* os) {
    static constexpr const char* kinds[] = {"Empty", "Help", "Quit", "Join", "Part", "Msg",
                                            "Whois", "Raw",  "Say",  "Me",   "List"};
    *os << kinds[command.index()];
    std::visit(
        [os](const auto& fields) {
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
            else if constexpr (std::is_same_v<T, Say> || std::is_same_v<T, Me>) *os << "(" << fields.text << ")";
        },
        command);
}

namespace {

struct InputCase {
    std::string_view line;
    InputCommand expected;
};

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
    {"/méé x", Raw{"méé x"}},
};

TEST(ParseInput, RecognisesEachCommandAndItsArguments) {
    for (const auto& c : input_cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        EXPECT_EQ(parse_input(c.line), c.expected);
    }
}

TEST(SplitFirstWord, SplitsAtTheFirstUnicodeWhitespace) {
    using Split = std::pair<std::string_view, std::string_view>;
    const std::pair<std::string_view, Split> cases[] = {
        {"bob hi there", {"bob", "hi there"}},
        {"bob\t\t hi ", {"bob", "hi "}},
        {"bob\u3000hi", {"bob", "hi"}},
        {"b\u00E9b\u2003 x", {"b\u00E9b", "x"}},
        {"word", {"word", ""}},
        {"word   ", {"word", ""}},
        {" lead", {"", "lead"}},
        {"", {"", ""}},
        {"\xFF\xFE x", {"\xFF\xFE", "x"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(split_first_word(text), expected);
    }
}

TEST(ParsePartArgs, TakesAnOptionalChannelAndReason) {
    EXPECT_EQ(parse_part_args(" \t "), Part{});
    EXPECT_EQ(parse_part_args("#a"), (Part{"#a", std::nullopt}));
    EXPECT_EQ(parse_part_args("  #a   "), (Part{"#a", std::nullopt}));
    EXPECT_EQ(parse_part_args("#a  bye  now "), (Part{"#a", "bye  now"}));
}

}  // namespace
}  // namespace velorin::commands
