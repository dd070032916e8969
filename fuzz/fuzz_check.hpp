/*
 * Shared by the fuzz targets: FUZZ_CHECK aborts with the file, line and failing expression, and
 * the helpers view fuzz bytes as text and test for ASCII lowercase.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A broken property ends the run like a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

namespace velorin::fuzz {

// No copy is made, so the view is valid only while the fuzzer's buffer is.
inline std::string_view as_text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Only the bytes a to z count, so bytes of 0x80 and above never match.
inline bool has_ascii_lower(std::string_view text) {
    for (const char c : text) {
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

}  // namespace velorin::fuzz
