#pragma once

#include "util/text.hpp"

#include <string>
#include <string_view>

namespace velorin::test {

// A plain name as our sentences hold it: between a first-strong isolate and
// its closer, so that its direction cannot reorder the words around it.
inline std::string isolated(std::string_view name) { return concat({"\u2068", name, "\u2069"}); }

// The wording a person reads, for tests about the words rather than the
// isolates around the names: every U+2068 and U+2069 removed.
inline std::string without_isolates(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "\u2068" || text.substr(i, 3) == "\u2069") {
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace velorin::test
