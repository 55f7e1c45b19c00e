#include <gtest/gtest.h>

#include "applet/messaging/ProcessMessageOutput.h"

TEST(ProcessMessageOutput, GetOutputHandsStaticTextEmptyTextOrAnAllocatedCopy) {
  static const char kSuccess[] = "success";
  ReleaseFnPtr release = ReleaseOutputText;

  ProcessMessageOutput fromStatic(kSuccess);
  EXPECT_EQ(fromStatic.GetOutput(&release), kSuccess) << "the same pointer";
  EXPECT_EQ(release, nullptr);

  ProcessMessageOutput fromEmpty(std::string(""));
  // Set again because the call above nulled it.
  release = ReleaseOutputText;
  const char* empty = fromEmpty.GetOutput(&release);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(release, nullptr);

  std::string document = "<result><status>0</status></result>";
  ProcessMessageOutput fromString(document);
  const char* copy = fromString.GetOutput(&release);
  EXPECT_STREQ(copy, document.c_str());
  EXPECT_NE(copy, fromString.outputStr.c_str());
  ASSERT_EQ(release, &ReleaseOutputText);
  // Frees the copy, so it must not be read afterwards.
  EXPECT_TRUE(release(copy));
}

TEST(ProcessMessageOutput, StaticEmptyTextWinsOverAString) {
  ProcessMessageOutput output("");
  // The choice depends on whether staticText is null, not on its length, so an empty literal still
  // hides this string.
  output.outputStr = "ignored";
  ReleaseFnPtr release = ReleaseOutputText;
  EXPECT_STREQ(output.GetOutput(&release), "");
  EXPECT_EQ(release, nullptr);
}

TEST(ProcessMessageOutput, NullReleaseSlotIsAccepted) {
  ProcessMessageOutput fromStatic("success");
  EXPECT_STREQ(fromStatic.GetOutput(nullptr), "success");
  ProcessMessageOutput fromString(std::string("reply"));
  EXPECT_STREQ(fromString.GetOutput(nullptr), "") << "no slot: no copy nobody could free";
}

TEST(ProcessMessageOutput, ReleaseOfNullIsTrue) { EXPECT_TRUE(ReleaseOutputText(nullptr)); }

TEST(ProcessMessageOutput, HasOutputDataAndGetOutputStr) {
  ProcessMessageOutput none("");
  EXPECT_FALSE(none.HasOutputData());
  EXPECT_EQ(none.GetOutputStr(), "");
  ProcessMessageOutput text(std::string("abc"));
  EXPECT_TRUE(text.HasOutputData());
  EXPECT_EQ(text.GetOutputStr(), "abc");
  ProcessMessageOutput literal("lit");
  EXPECT_TRUE(literal.HasOutputData());
  EXPECT_EQ(literal.GetOutputStr(), "lit");
  ProcessMessageOutput copy = literal;
  EXPECT_EQ(copy.staticText, literal.staticText) << "copies keep the pointer";
}
