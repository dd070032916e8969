#pragma once

#include <tl/expected.hpp>

#include <utility>

namespace velorin {

// Fallible operations return their error as a value; nothing throws across modules.
template <class T, class E>
using Result = tl::expected<T, E>;

template <class E>
auto fail(E error) {
    return tl::make_unexpected(std::move(error));
}

}  // namespace velorin
