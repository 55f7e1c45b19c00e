/*
 * Checks that a hundred generated UUID texts have the version 4 form and all differ.
 */
#include "platform/uuid/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(Uuid, TextIsUppercaseHexInGroupsOf8_4_4_4_12AndNewEachTime) {
  // The fixed 4 is the version digit; 8 to B are the digits whose top bits are 10, the variant.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = platform::NewUuidText();
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}
