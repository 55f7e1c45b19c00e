#include <gtest/gtest.h>

#include "prefstore/crypt/CryptEngine.h"
#include "prefstore/crypt/StoreSettings.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"
#include "tests/support/FakeMachineFacts.h"

TEST(StoreSettings, OwnValuesHaveTheirFormAndComeBackAfterATest) {
  const prefstore::StoreSettings own = prefstore::GetStoreSettings();
  // Setting back what was just read has to succeed, which shows that the own values pass the same
  // form checks that refuse the malformed cases.
  EXPECT_TRUE(prefstore::SetStoreSettings(own));
  ASSERT_TRUE(prefstore::SetStoreSettings(crypttest::TestSettings()));
  EXPECT_EQ(prefstore::GetStoreSettings().derivationText, crypttest::TestSettings().derivationText);
  prefstore::ResetStoreSettings();
  EXPECT_EQ(prefstore::GetStoreSettings().initialisationVector, own.initialisationVector);
  EXPECT_EQ(prefstore::GetStoreSettings().derivationText, own.derivationText);
}

TEST(StoreSettings, MalformedValuesAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    void (*spoil)(prefstore::StoreSettings&);
  } cases[] = {
      {"15-byte vector", [](prefstore::StoreSettings& s) { s.initialisationVector.pop_back(); }},
      {"17-byte vector", [](prefstore::StoreSettings& s) { s.initialisationVector += 'x'; }},
      {"23 letters", [](prefstore::StoreSettings& s) { s.derivationText.pop_back(); }},
      {"a digit among the letters", [](prefstore::StoreSettings& s) { s.derivationText[3] = '3'; }},
      {"marker value 16", [](prefstore::StoreSettings& s) { s.hardwareMarkerValue = 16; }},
      {"random marker is a hex digit", [](prefstore::StoreSettings& s) { s.randomMarker = 'A'; }},
      {"random marker is not alphanumeric",
       [](prefstore::StoreSettings& s) { s.randomMarker = '='; }},
      {"two signature characters",
       [](prefstore::StoreSettings& s) { s.signatureCharacters = "xy"; }},
      {"a blank signature character",
       [](prefstore::StoreSettings& s) { s.signatureCharacters = "x z"; }},
      {"9-character placeholder", [](prefstore::StoreSettings& s) { s.placeholder = "PLACEHOLD"; }},
      {"placeholder with a dash",
       [](prefstore::StoreSettings& s) { s.placeholder = "PLACE-HOLD"; }},
  };
  const prefstore::StoreSettings before = prefstore::GetStoreSettings();
  for (const Case& c : cases) {
    // Each case starts from a new valid copy and spoils one field, so a refusal can be put down to
    // that field alone.
    prefstore::StoreSettings spoiled = crypttest::TestSettings();
    c.spoil(spoiled);
    EXPECT_FALSE(prefstore::SetStoreSettings(spoiled)) << c.what;
    EXPECT_EQ(prefstore::GetStoreSettings().derivationText, before.derivationText) << c.what;
  }
}

// The store's own values must never change: a file written under them stays
// readable only while they derive the same keys. This pins the default key of
// a fixed user under the own values, computed once outside the library as in
// KeyDerivationTest.
TEST(StoreSettings, OwnValuesDeriveTheSameDefaultKeyAsEver) {
  vorbtest::FakeMachineFacts fake;
  fake.userName = "alice";
  // The fake facts go in before the key is generated, since the expected bytes hold for this user
  // name.
  vorbtest::ScopedMachineFacts facts(fake);
  std::string key;
  ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey(key));
  EXPECT_EQ(crypttest::ToHex(key),
            "767d010a767405720672750a01707c0004777c0105760a7472000e7200730700");
}
