#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/machine/LinuxMachineFacts.h"
#include "prefstore/crypt/MachineSignature.h"
#include "prefstore/crypt/SignatureDigest.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/TestEnv.h"

namespace {

// A 16-byte digest encodes to 22 characters and "==". The first 14 therefore never reach the
// padding, which is why IsBase64Character leaves out '='.
std::string DigestPart(const std::string& text) {
  std::string digest;
  md5Base64(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()),
            digest);
  return digest.substr(0, 14);
}

std::string Signature() {
  char out[33];
  // The 'x' fill makes the check on out[32] fail unless the call writes the NUL itself.
  std::memset(out, 'x', sizeof out);
  EXPECT_TRUE(GenerateMachineSignature(out));
  EXPECT_EQ(out[32], '\0');
  return std::string(out, 32);
}

void MakeFolders(const std::string& path) {
  // Creates each parent before its child: "/tmp/a/b" makes /tmp, then /tmp/a, and the last call
  // makes the full path. Folders that already exist only make mkdir fail, so its result is not
  // looked at.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
  mkdir(path.c_str(), 0755);
}

// A machine root with one wired interface and a platform serial number.
std::string FakeSysfsMachine() {
  std::string root = vorbtest::MakeTempDir("machine");
  std::string eth = root + "/sys/class/net/enp3s0";
  MakeFolders(eth);
  vorbtest::WriteFile(eth + "/type", "1\n");
  vorbtest::WriteFile(eth + "/addr_assign_type", "0\n");
  vorbtest::WriteFile(eth + "/address", "3c:7c:3f:0a:0b:0c\n");
  // The link's target does not exist under the temporary root; only the link itself can be found
  // there.
  EXPECT_EQ(symlink("../../../devices/pci0000:00/0000:03:00.0", (eth + "/device").c_str()), 0);
  MakeFolders(root + "/sys/class/dmi/id");
  vorbtest::WriteFile(root + "/sys/class/dmi/id/product_serial", " C02XK1ABJG5H\n");
  return root;
}

class MachineSignatureTest : public ::testing::Test {
 protected:
  crypttest::ScopedStoreSettings settings;
};

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

TEST_F(MachineSignatureTest, HardwareFormFromAFakeSysfsIsMarkerCharactersAndTwoDigests) {
  vorbtest::ScopedMachineFacts facts(
      std::make_shared<platform::LinuxMachineFacts>(FakeSysfsMachine()));
  const std::string signature = Signature();
  EXPECT_EQ(signature.substr(0, 4), "Axyz");
  // The address is digested as twelve lowercase digits without colons, and the serial after the
  // space and newline in its file are trimmed. A change to either text would change the signature,
  // and with it the second key.
  EXPECT_EQ(signature.substr(4, 14), DigestPart("3c7c3f0a0b0c"));
  EXPECT_EQ(signature.substr(18, 14), DigestPart("C02XK1ABJG5H"));
  for (char c : signature.substr(4)) EXPECT_TRUE(IsBase64Character(c)) << signature;
  EXPECT_EQ(Signature(), signature) << "the hardware form is the same at every call";
}

// The signature keeps the hardware marker while one fact is present, and the other fact's part is
// unaffected. With only the serial, characters 4 to 17 come from "PLACEHOLD1" and 18 to 31 from
// "SERIAL-42".
TEST_F(MachineSignatureTest, AMissingFactIsReplacedByThePlaceholderDigest) {
  struct Case {
    bool address;
    bool serial;
    const char* addressText;
    const char* serialText;
  } cases[] = {
      {false, true, "PLACEHOLD1", "SERIAL-42"},
      {true, false, "0a00ff0102fe", "PLACEHOLD1"},
  };
  for (const Case& c : cases) {
    vorbtest::FakeMachineFacts fake;
    if (c.address)
      fake.hardwareAddress = platform::HardwareAddress{0x0a, 0x00, 0xff, 0x01, 0x02, 0xfe};
    if (c.serial) fake.platformSerial = "SERIAL-42";
    vorbtest::ScopedMachineFacts facts(fake);
    const std::string signature = Signature();
    EXPECT_EQ(signature.substr(0, 4), "Axyz");
    EXPECT_EQ(signature.substr(4, 14), DigestPart(c.addressText));
    EXPECT_EQ(signature.substr(18, 14), DigestPart(c.serialText));
  }
}

TEST_F(MachineSignatureTest, WithBothFactsMissingTheRandomFormHas28Digits) {
  vorbtest::ScopedMachineFacts facts(
      std::make_shared<platform::LinuxMachineFacts>(vorbtest::MakeTempDir("bare")));
  const std::string signature = Signature();
  EXPECT_EQ(signature.substr(0, 4), "Rxyz");
  for (char c : signature.substr(4)) EXPECT_TRUE(c >= '0' && c <= '9') << signature;
}

TEST_F(MachineSignatureTest, RandomFormDependsOnTheSecondItIsMadeIn) {
  char first[33], again[33], later[33];
  // The time is passed in, so the result can be repeated: two calls for one second agree, and the
  // next second gives another signature.
  generateRandomSignature(first, 1700000000u);
  generateRandomSignature(again, 1700000000u);
  generateRandomSignature(later, 1700000001u);
  EXPECT_STREQ(first, again);
  EXPECT_STRNE(first, later);
  EXPECT_EQ(std::string(later, 4), "Rxyz");
  EXPECT_EQ(std::strlen(later), 32u);
}

// The limit of 23 bytes leaves room for the NUL in a 24-byte buffer. It applies after trimming:
// the third case is 25 bytes long as given and 23 once its spaces are gone. A serial counted as
// missing yields an empty text.
TEST_F(MachineSignatureTest, PlatformSerialCountsAsMissingWhenBlankOrLongerThan23Bytes) {
  struct Case {
    const char* serial;
    bool present;
    const char* text;
  } cases[] = {
      {"  ABC123\t\n", true, "ABC123"},
      {"12345678901234567890123", true, "12345678901234567890123"},
      {" 12345678901234567890123 ", true, "12345678901234567890123"},
      {"123456789012345678901234", false, ""},
      {" \t\n ", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    vorbtest::FakeMachineFacts fake;
    fake.platformSerial = c.serial;
    vorbtest::ScopedMachineFacts facts(fake);
    char out[24];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(getPlatformSerialNumber(out), c.present) << c.serial;
    EXPECT_STREQ(out, c.text);
    // Because of the 'x' fill, this shows that the last byte is written even when the serial is
    // short, as with "ABC123".
    EXPECT_EQ(out[23], '\0');
  }
}

TEST_F(MachineSignatureTest, AddressTextIsTwelveLowercaseDigits) {
  vorbtest::FakeMachineFacts fake;
  fake.hardwareAddress = platform::HardwareAddress{0x0A, 0x00, 0xFF, 0x01, 0xB2, 0xCE};
  {
    vorbtest::ScopedMachineFacts facts(fake);
    char out[13];
    // Each byte keeps its leading zero, so 0x0A and 0x00 read "0a00"; the buffer holds twelve
    // digits and the NUL.
    EXPECT_EQ(getPrimaryMACAddressString(out), 1);
    EXPECT_STREQ(out, "0a00ff01b2ce");
  }
  fake.hardwareAddress.reset();
  vorbtest::ScopedMachineFacts facts(fake);
  char out[13] = "untouched";
  EXPECT_EQ(getPrimaryMACAddressString(out), 0);
}

TEST(MachineSignature, NibbleGivesAnUppercaseHexDigitOrU) {
  const char expected[] = "0123456789ABCDEF";
  for (unsigned value = 0; value < 16; ++value) EXPECT_EQ(nibbleToHexChar(value), expected[value]);
  EXPECT_EQ(nibbleToHexChar(16), 'U');
  EXPECT_EQ(nibbleToHexChar(0xFFFFFFFFu), 'U');
}

TEST(MachineSignature, FormatTextStaysInsideItsBuffer) {
  char out[6];
  // The return value is the length the full text "abcd-42" would have, so 7 against a buffer of 6
  // tells the caller that it was cut to five characters and a NUL.
  EXPECT_EQ(formatText(out, sizeof out, "%s-%d", "abcd", 42), 7);
  EXPECT_STREQ(out, "abcd-");
}
