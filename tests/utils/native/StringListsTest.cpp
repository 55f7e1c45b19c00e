#include <gtest/gtest.h>

#include "utils/native/StringLists.h"

namespace {

using List = std::vector<std::string>;

TEST(MergeStringLists, AppendsNewTextsOnceInTheirFirstOrder) {
  struct Case {
    List target, source, merged;
    bool grew;
  } cases[] = {
      {{"a"}, {"b", "a", "b"}, {"a", "b"}, true},
      {{"a"}, {"a"}, {"a"}, false},
      {{"a"}, {}, {"a"}, false},
      {{}, {"c", "b", "c", "a"}, {"c", "b", "a"}, true},
      {{"A"}, {"a"}, {"A", "a"}, true},  // byte for byte
  };
  for (Case& c : cases) {
    EXPECT_EQ(mergeStringLists(c.target, c.source), c.grew);
    EXPECT_EQ(c.target, c.merged);
  }
}

// Only additions are checked for repeats, so a target that already holds "a" twice keeps both.
TEST(MergeStringLists, KeepsDuplicatesAlreadyInTheTarget) {
  List target{"a", "a"}, source{"a", "b"};
  EXPECT_TRUE(mergeStringLists(target, source));
  EXPECT_EQ(target, (List{"a", "a", "b"}));
}

}  // namespace
