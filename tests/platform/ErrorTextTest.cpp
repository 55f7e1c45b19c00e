#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system/ErrorText.h"

namespace {

TEST(ErrorText, IsTheCLibrarysMessage) {
  EXPECT_EQ(platform::ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(platform::ErrorText(EACCES), "Permission denied");
  EXPECT_EQ(platform::ErrorText(99999), "Unknown error 99999");
}

}  // namespace
