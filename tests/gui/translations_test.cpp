/*
 * Checks the translation tables that translate() reads, for every language in all_languages and
 * every TextKey. The checks cover text shape (not empty, trimmed, valid UTF-8), template slots,
 * keys that must share or differ in text, a set of exact strings, and upper-case section headings.
 * all_keys reaches every key by casting each index below text_key_count, and trace labels each
 * failure with the language code and key number. The Language tests fix the order of
 * all_languages, the name and code of each language, and exact matching of codes.
 */
#include "bin/gui/translations.hpp"

#include "util/text.hpp"

#include <gtest/gtest.h>

#include <locale>
#include <set>
#include <string>
#include <vector>

namespace velorin::gui {
namespace {

std::vector<TextKey> all_keys() {
    std::vector<TextKey> keys;
    // Relies on TextKey's values running from 0 to text_key_count - 1 with no gaps, so each cast
    // names a key.
    for (std::size_t i = 0; i < text_key_count; ++i) keys.push_back(static_cast<TextKey>(i));
    return keys;
}

std::string trace(Language language, TextKey key) {
    // Keys are printed by number, which is enough to find the failing entry.
    return std::string(language_code(language)) + " key " + std::to_string(static_cast<int>(key));
}

TEST(Translate, EveryKeyHasATrimmedTextInEveryLanguage) {
    for (Language language : all_languages) {
        for (TextKey key : all_keys()) {
            SCOPED_TRACE(trace(language, key));
            const std::string_view text = translate(language, key);
            EXPECT_FALSE(text.empty());
            // A text with spaces or line breaks at either end would fail this check, since trim
            // would change it.
            EXPECT_EQ(trim(text), text);
            EXPECT_TRUE(is_valid_utf8(text));
        }
    }
}

TEST(Translate, KeysThatShareTextsAndKeysThatMustNot) {
    for (Language language : all_languages) {
        SCOPED_TRACE(language_code(language));
        // These pairs must give the same text in every language, and the application name is never
        // translated.
        EXPECT_EQ(translate(language, TextKey::ServerField), translate(language, TextKey::Server));
        EXPECT_EQ(translate(language, TextKey::PrivateKind), translate(language, TextKey::Private));
        EXPECT_EQ(translate(language, TextKey::AppName), "VelorinIRC");
        if (language != Language::English) {
            // English uses one word, "joined", for both keys, as the last two checks confirm.
            // Every other language must tell the two apart.
            EXPECT_NE(translate(language, TextKey::Joined), translate(language, TextKey::HasJoined));
        }
    }
    EXPECT_EQ(translate(Language::English, TextKey::Joined), "joined");
    EXPECT_EQ(translate(Language::English, TextKey::HasJoined), "joined");
}

TEST(Translate, TemplatesKeepTheirSlotsInEveryLanguage) {
    struct Case {
        TextKey key;
        std::vector<std::string_view> slots;
    };
    const Case cases[] = {
        {TextKey::WasKicked, {"{nick}", "{channel}", "{by}"}},
        {TextKey::ComposerFull, {"{count}"}},
        {TextKey::TooManyLines, {"{lines}", "{max}"}},
        {TextKey::LinkClosedByServer, {"{text}"}},
        {TextKey::LinkKilled, {"{by}", "{text}"}},
        {TextKey::LinkPasswordRefused, {"{text}"}},
        {TextKey::LinkBanned, {"{text}"}},
        {TextKey::LinkNicknamesRefused, {"{text}"}},
    };
    for (Language language : all_languages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(trace(language, c.key));
            const std::string_view text = translate(language, c.key);
            for (std::string_view slot : c.slots) {
                EXPECT_NE(text.find(slot), std::string_view::npos) << slot;
                // find equal to rfind means the slot appears exactly once, given the check above
                // that it appears at all.
                EXPECT_EQ(text.find(slot), text.rfind(slot)) << slot;
            }
        }
    }
}

// What to do after a refusal names the button as the window labels it.
TEST(Translate, TheWayOnAfterARefusalNamesTheConnectButton) {
    for (Language language : all_languages) {
        for (TextKey key : {TextKey::NoRetryPassword, TextKey::NoRetryBanned, TextKey::NoRetryNicknames}) {
            SCOPED_TRACE(trace(language, key));
            // The advice after a refusal must contain the Connect button's label in the same
            // language, so the advice matches the button the user sees.
            EXPECT_NE(translate(language, key).find(translate(language, TextKey::Connect)), std::string_view::npos);
        }
        // The password advice also names the profile's settings file.
        EXPECT_NE(translate(language, TextKey::NoRetryPassword).find("velorinirc.toml"), std::string_view::npos);
    }
}

// Fixed texts, including those where a wrong character (typographic apostrophe,
// trailing colon, particle) would go unnoticed on screen.
TEST(Translate, FixedTextsAreExact) {
    struct Case {
        Language language;
        TextKey key;
        std::string_view text;
    };
    const Case cases[] = {
        {Language::Spanish, TextKey::Settings, "Ajustes"},
        {Language::English, TextKey::ProfileDescription,
         "General IRC profile with Nimbrel as the default network."},
        {Language::Spanish, TextKey::HasDisconnectedFrom, "se ha desconectado de"},
        {Language::Spanish, TextKey::Joined, "dentro"},
        {Language::Spanish, TextKey::On, "Sí"},
        {Language::English, TextKey::MessageTo, "Message"},
        {Language::Catalan, TextKey::HasDisconnectedFrom, "s’ha desconnectat de"},
        {Language::French, TextKey::HasDisconnectedFrom, "s’est déconnecté de"},
        {Language::Basque, TextKey::HasJoined, "kanalean sartu da:"},
        {Language::Japanese, TextKey::IsNow, "になりました"},
        {Language::German, TextKey::Disconnected, "getrennt"},
        {Language::Portuguese, TextKey::Settings, "Definições"},
        {Language::Chinese, TextKey::AboutAuthor, "由 VelorinStudios 制作。"},
        {Language::Russian, TextKey::Off, "Нет"},
        {Language::Italian, TextKey::ProfileDescription, "Profilo IRC generale con Nimbrel come rete predefinita."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.language, c.key));
        // Compared exactly, so a straight apostrophe in place of a typographic one, or a missing
        // colon, fails.
        EXPECT_EQ(translate(c.language, c.key), c.text);
    }
}

// An event line's template loses nothing in any language: every slot stands
// in it once, and no other brace.
TEST(Translate, EventTemplatesCarryEachOfTheirSlotsOnce) {
    struct Template {
        TextKey key;
        std::vector<std::string_view> slots;
    };
    const Template templates[] = {
        {TextKey::WasKicked, {"{nick}", "{channel}", "{by}"}},
        {TextKey::KickedYou, {"{channel}", "{by}"}},
        {TextKey::HasQuit, {"{nick}"}},
        {TextKey::TopicChanged, {"{nick}", "{topic}"}},
        {TextKey::TopicCleared, {"{nick}"}},
        {TextKey::SetsMode, {"{nick}", "{modes}"}},
        {TextKey::ConnectionLost, {"{reason}"}},
    };
    for (Language language : all_languages) {
        for (const Template& t : templates) {
            SCOPED_TRACE(trace(language, t.key));
            const std::string_view text = translate(language, t.key);
            std::size_t braces = 0;
            // Every '{' is counted, so a stray brace makes the count differ from the number of
            // slots. For example, the English KickedYou has two braces for its two slots.
            for (char c : text) braces += c == '{' ? 1 : 0;
            EXPECT_EQ(braces, t.slots.size());
            for (std::string_view slot : t.slots) {
                const std::size_t at = text.find(slot);
                EXPECT_NE(at, std::string_view::npos) << slot;
                // Searching again from one past the first match shows there is no second copy of
                // the slot.
                EXPECT_EQ(text.find(slot, at + 1), std::string_view::npos) << slot;
            }
        }
        // The back-online line takes no arguments, so it must contain no brace at all.
        EXPECT_EQ(translate(language, TextKey::ConnectionBack).find('{'), std::string_view::npos);
    }
    EXPECT_EQ(translate(Language::English, TextKey::KickedYou), "You have been kicked from {channel} by {by}");
    // Languages may order the slots differently: Catalan puts {by} first.
    EXPECT_EQ(translate(Language::Catalan, TextKey::KickedYou), "{by} t’ha expulsat de {channel}");
}

// A language's table must be its own: a copied English or Spanish table would
// still pass the checks above.
TEST(Translate, EachLanguageHasItsOwnTexts) {
    for (Language language : all_languages) {
        // English is the reference and is not compared with itself.
        if (language == Language::English) continue;
        SCOPED_TRACE(language_code(language));
        for (TextKey key : {TextKey::Connect, TextKey::Send, TextKey::Close, TextKey::NoResults}) {
            // These short labels must differ from English in every other language, which catches a
            // table copied from English.
            EXPECT_NE(translate(language, key), translate(Language::English, key));
        }
    }
    std::set<std::string_view> hints;
    for (Language language : all_languages) hints.insert(translate(language, TextKey::WelcomeHint));
    // A set keeps one copy of each distinct text, so its size equals language_count only if every
    // language has its own welcome hint.
    EXPECT_EQ(hints.size(), language_count);
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four. The text must be well-formed UTF-8, as the first test asserts for
        // every key.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits; for a two-byte lead it is 0xFF >> 3 = 0x1F.
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        // Each continuation byte adds its low six bits. For example, "é" is C3 A9: 0xC3 & 0x1F =
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t j = 1; j < length; ++j) c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

TEST(Translate, SectionHeadingsAreUpperCaseWhereTheScriptHasCase) {
    std::locale utf8;
    try {
        // Not every system has this locale, so the test is skipped when constructing it throws.
        utf8 = std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(utf8);
    const TextKey headings[] = {TextKey::Networks, TextKey::Buffers,  TextKey::PrivateChats, TextKey::Channels,
                                TextKey::Users,    TextKey::Info,     TextKey::Operators,    TextKey::Voiced};
    for (Language language : all_languages) {
        for (TextKey key : headings) {
            SCOPED_TRACE(trace(language, key));
            for (char32_t c : decode_utf8(translate(language, key))) {
                // The locale's wide classification decides what is lower case. Characters of
                // scripts without case are never lower, so those headings pass as written.
                EXPECT_FALSE(ctype.is(std::ctype_base::lower, static_cast<wchar_t>(c)))
                    << "lower-case U+" << std::hex << static_cast<unsigned>(c);
            }
        }
    }
}

TEST(Language, NamesCodesAndOrder) {
    struct Case {
        Language language;
        std::string_view name;
        std::string_view code;
    };
    const Case cases[] = {
        {Language::Spanish, "Español", "es-ES"},    {Language::English, "English", "en-US"},
        {Language::Russian, "Русский", "ru-RU"},    {Language::German, "Deutsch", "de-DE"},
        {Language::Catalan, "Català", "ca-ES"},     {Language::Basque, "Euskara", "eu-ES"},
        {Language::Italian, "Italiano", "it-IT"},   {Language::Chinese, "中文", "zh-CN"},
        {Language::Japanese, "日本語", "ja-JP"},    {Language::French, "Français", "fr-FR"},
        {Language::Portuguese, "Português", "pt-PT"},
    };
    // The table must have one row per language, so its order can be checked against all_languages
    // index by index.
    ASSERT_EQ(std::size(cases), all_languages.size());
    for (std::size_t i = 0; i < all_languages.size(); ++i) {
        SCOPED_TRACE(cases[i].code);
        EXPECT_EQ(all_languages[i], cases[i].language);
        EXPECT_EQ(language_name(cases[i].language), cases[i].name);
        EXPECT_EQ(language_code(cases[i].language), cases[i].code);
        // Each code must parse back to its own language.
        EXPECT_EQ(language_from_code(cases[i].code), cases[i].language);
    }
}

TEST(Language, CodesMatchExactly) {
    // Codes match only exactly: a change of case, an underscore, a bare language code, a trailing
    // space, the empty string or a display name all give no language.
    for (std::string_view code : {"en-us", "EN-US", "en_US", "en", "es-ES ", "", "Español"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(language_from_code(code), std::nullopt);
    }
}

}  // namespace
}  // namespace velorin::gui
