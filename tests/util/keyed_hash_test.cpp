#include "util/keyed_hash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

// The reference vectors of the SipHash paper: key 00 01 .. 0f, messages 00 01 .. of each length.
TEST(Siphash24, GivesTheReferenceVectors) {
    const std::uint64_t k0 = 0x0706050403020100ULL;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
    std::string message;
    for (int i = 0; i < 16; ++i) message.push_back(static_cast<char>(i));
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    const Case cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {7, 0xab0200f58b01d137ULL}, {8, 0x93f5f5799a932462ULL},
                          {15, 0xa129ca6149be45e5ULL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(siphash24(k0, k1, std::string_view(message).substr(0, c.length)), c.hash);
    }
}

}  // namespace
}  // namespace velorin
