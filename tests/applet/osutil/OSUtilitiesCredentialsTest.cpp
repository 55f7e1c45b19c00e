// Identifiers, protected strings and keychain strings of KeyfoldOSUtilities,
// against a real gnome-keyring-daemon on a private bus.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "applet/osutil/KeyfoldOSUtilities.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SecretAssert.h"

namespace {

const std::string kSubDomain = "Zorvan Safe Storage";
const std::string kKey = "5D0C9B8A-7766-4554-A332-110099887766";

TEST(KeyfoldOSUtilitiesIdentifiers, AreNewUppercaseUuidTexts) {
  std::string first;
  std::string second;
  ASSERT_TRUE(KeyfoldOSUtilities::utilGetUUIDString(first));
  ASSERT_TRUE(KeyfoldOSUtilities::utilGetUUIDString(second));
  EXPECT_NE(first, second);
  for (const std::string& id : {first, second}) {
    // Must hold before the loop indexes the text: 32 hex digits and four hyphens, at positions 8,
    // 13, 18 and 23, make 36 characters.
    ASSERT_EQ(36u, id.size());
    for (size_t i = 0; i < id.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ('-', id[i]) << id;
      } else {
        // The casts are needed because these functions are undefined for negative char values.
        // Ruling out lowercase letters leaves 0-9 and A-F.
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) &&
                    !std::islower(static_cast<unsigned char>(id[i])))
            << id;
      }
    }
  }
}

TEST(KeyfoldOSUtilitiesTransforms, HandEveryTextBackUnchanged) {
  for (const std::string& text :
       {std::string(), std::string("pass"), std::string("\x00\xff\xc3", 3)}) {
    std::string protectedText = "stale";
    std::string plain = "stale";
    ASSERT_TRUE(KeyfoldOSUtilities::utilGetProtectedString(text, protectedText));
    ASSERT_TRUE(KeyfoldOSUtilities::utilGetUnProtectedString(protectedText, plain));
    EXPECT_TRUE(vorbtest::SameSecret(text, plain));
  }
}

class KeyfoldOSUtilitiesKeychain : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running without a keyring.
  void SetUp() override { ASSERT_TRUE(keyring.running()); }
  // A member of the fixture, so each test gets a session of its own.
  vorbtest::KeyringSession keyring;
};

TEST_F(KeyfoldOSUtilitiesKeychain, SavesReadsReplacesAndRemoves) {
  ASSERT_TRUE(KeyfoldOSUtilities::utilSaveProtectedStringInOSCred("first", kKey, kSubDomain));
  std::string out = "stale";
  ASSERT_TRUE(KeyfoldOSUtilities::utilGetProtectedStringInOSCred(out, kKey, kSubDomain));
  EXPECT_TRUE(vorbtest::SameSecret("first", out));
  std::string other = "untouched";
  EXPECT_FALSE(
      KeyfoldOSUtilities::utilGetProtectedStringInOSCred(other, "another key", kSubDomain));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", other));

  ASSERT_TRUE(KeyfoldOSUtilities::utilSaveProtectedStringInOSCred("second", kKey, kSubDomain));
  ASSERT_TRUE(KeyfoldOSUtilities::utilGetProtectedStringInOSCred(out, kKey, kSubDomain));
  EXPECT_TRUE(vorbtest::SameSecret("second", out));
  EXPECT_EQ(1, keyring.CountItems(kSubDomain, kKey));

  EXPECT_TRUE(KeyfoldOSUtilities::utilRemoveProtectedStringInOSCred(kKey, kSubDomain));
  out = "untouched";
  EXPECT_FALSE(KeyfoldOSUtilities::utilGetProtectedStringInOSCred(out, kKey, kSubDomain));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", out));
  EXPECT_FALSE(KeyfoldOSUtilities::utilRemoveProtectedStringInOSCred(kKey, kSubDomain));
}

TEST_F(KeyfoldOSUtilitiesKeychain, AnEmptyValueIsSavedButNeverReadBack) {
  ASSERT_TRUE(KeyfoldOSUtilities::utilSaveProtectedStringInOSCred("", kKey, kSubDomain));
  EXPECT_EQ(1, keyring.CountItems(kSubDomain, kKey));
  std::string out = "untouched";
  // The item exists, yet reading it fails just as for a missing key, so a caller cannot tell the
  // two apart from this result.
  EXPECT_FALSE(KeyfoldOSUtilities::utilGetProtectedStringInOSCred(out, kKey, kSubDomain));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", out));
}

}  // namespace
