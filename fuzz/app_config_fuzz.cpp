// The text of velorinirc.toml read into records; what reads is written back
// and must read again as the same records, and write as the same text.

#include "config/toml_format.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto config = config::parse_app_config(text);
    if (!config) {
        // The display quotes the faulty line of the text it kept.
        FUZZ_CHECK(config.error().source == text);
        const std::string shown = config::format_toml_read_error(config.error());
        if (config.error().span) FUZZ_CHECK(shown.starts_with("TOML parse error at line "));
        return 0;
    }

    // Everything the reader gives back came from valid UTF-8 text, so it writes.
    const auto written = config::serialize_app_config(*config);
    FUZZ_CHECK(written.has_value());
    const auto reread = config::parse_app_config(*written);
    if (!reread) std::fprintf(stderr, "%s\n", config::format_toml_read_error(reread.error()).c_str());
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *config);
    const auto rewritten = config::serialize_app_config(*reread);
    FUZZ_CHECK(rewritten.has_value() && *rewritten == *written);
    return 0;
}
