/*
 * Tests RareString: it is one pointer in size, a default one and an empty one compare equal, and
 * copies and assignments leave their source unchanged.
 */
#include "util/rare_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

TEST(RareString, HoldsItsTextAsAStringWouldInOnePointer) {
    static_assert(sizeof(RareString) == sizeof(void*));
    const RareString none;
    const RareString empty{std::string()};
    const RareString id{std::string("a1b2")};
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(empty.empty());
    // A default RareString and one made from an empty string are equal.
    EXPECT_EQ(none, empty);
    EXPECT_EQ(id.view(), "a1b2");
    EXPECT_NE(id, none);

    // Copies are their own: changing one leaves the other.
    RareString copy = id;
    EXPECT_EQ(copy, id);
    copy = std::string("other");
    EXPECT_EQ(id.view(), "a1b2");
    copy = id;
    EXPECT_EQ(copy.view(), "a1b2");
    copy = none;
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(id.view(), "a1b2");
}

}  // namespace
}  // namespace velorin
