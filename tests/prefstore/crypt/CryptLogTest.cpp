// The log lines of the crypt engine and the key derivation. The host-style
// Logger is a process-wide singleton built below HOME at first use, so each
// run builds it in a child process with a HOME of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "prefstore/crypt/CryptEngine.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/logging/LogTargetTestSupport.h"
#include "utils/locks/ZVNLoggingFileOperationFlag.h"
#include "utils/logging/Logger.h"

using crypttest::FromHex;

namespace {

const std::string kKey =
    FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// "LEVEL component message" of each line of the log file.
std::vector<std::string> LogSummary(const std::string& content) {
  std::vector<std::string> summary;
  for (const std::string& line : vorbtest::SplitLines(content)) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Stops after nine separators, so the tenth field takes the rest of the line and a message
    // that contains " | " stays whole.
    for (size_t bar; fields.size() < 9 && (bar = line.find(" | ", start)) != std::string::npos;
         start = bar + 3)
      fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    EXPECT_EQ(fields.size(), 10u) << line;
    // EXPECT_EQ only records the failure and goes on, so a short line has to be skipped before
    // fields 5 and 9 are read.
    if (fields.size() != 10u) continue;
    const std::string& level = fields[1];
    // The level field loses its first and last character: of six characters, the four in the
    // middle remain.
    summary.push_back(level.substr(1, level.size() - 2) + " " + fields[5] + " " + fields[9]);
  }
  return summary;
}

// Runs body in a child with its own HOME, the test settings, `facts` and the
// logger open at every level; the log file's content afterwards.
std::string LogOf(const std::function<void()>& body,
                  const vorbtest::FakeMachineFacts& facts = vorbtest::SampleMachine()) {
  vorbtest::ScopedHome home;
  mkdir((home.path() + "/Library").c_str(), 0700);
  mkdir(home.logs().c_str(), 0700);
  const std::string logPath = home.logs() + "/Skyloft/SLF/Mivra.log";
  int status = vorbtest::RunInChild([&] {
    crypttest::ScopedStoreSettings settings;
    vorbtest::ScopedMachineFacts installed(facts);
    CryptEngine::_hddSerialNumList.clear();
    Logger::getInstance()->setLogLevel(LOGGER_TRACE, nullptr, nullptr);
    body();
    return 0;
  });
  EXPECT_EQ(status, 0);
  vorbtest::RemoveSemaphoreSetAtExit(home.path(), kZVNLoggingFileOperationId);
  if (vorbtest::ModeOf(logPath) == 0) return "";
  vorbtest::RemoveSemaphoreSetAtExit(logPath, vorbtest::kLogLockId);
  return vorbtest::ReadFile(logPath);
}

// The result of initialize is not looked at. A 7-byte key gets through here and is turned down
// only by the later encrypt or decrypt, which is the step whose log line the cases want.
std::unique_ptr<CryptEngine> Ready(const std::string& key) {
  auto engine = std::make_unique<CryptEngine>(CE_ENCRYPTION_DEFAULT, "");
  engine->initialize(CE_ENCRYPTION_DEFAULT, key);
  return engine;
}

}  // namespace

// Each body runs in a child with a new log, and the whole list of lines is compared, so an extra
// line fails a case just as a missing one does.
TEST(CryptLog, EachFailureWritesOneWarnLineWithItsTag) {
  const std::string crypt = "WARN CryptEngine ";
  struct Case {
    const char* what;
    std::function<void()> body;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty value to encrypt",
       [] {
         std::string out;
         Ready(kKey)->encrypt("", out);
       },
       {crypt + "invalid arguments to cryptEngine encrypt"}},
      {"empty value to decrypt",
       [] {
         std::string out;
         Ready(kKey)->decrypt("", out);
       },
       {crypt + "invalid arguments to cryptEngine decrypt"}},
      {"engine not initialised",
       [] {
         std::string out;
         // Built with a key but never initialised, so the value is not the reason for the refusal.
         CryptEngine(CE_ENCRYPTION_AES, kKey).encrypt("value", out);
       },
       {crypt + "CryptEngine is not initialized..."}},
      {"key the wrapper refuses",
       [] {
         std::string out;
         Ready(std::string(7, 'k'))->encrypt("value", out);
       },
       {crypt + "While encrypting ...failed to set key  error: No valid Key Length"}},
      {"key the wrapper refuses for decryption",
       [] {
         std::string out;
         Ready(std::string(7, 'k'))->decrypt("87B4284F573271CB59A5A667DF164550", out);
       },
       {crypt + "While decrypting ...failed to set key  error: No valid Key Length"}},
      {"unsupported hash type",
       [] {
         std::string out;
         CryptEngine(CE_ENCRYPTION_DEFAULT, "")
             .getHashStringForType(static_cast<CE_HashType>(2), "abc", out);
       },
       {crypt + " Unsupported Hash type to getHashStringForType"}},
      {"empty text to hash",
       [] {
         // This case gives two lines: one for the invalid argument, then one for the hashing step
         // that fails on the same empty text.
         std::string out;
         CryptEngine(CE_ENCRYPTION_DEFAULT, "").getHashStringForType(CE_HASH_SHA256, "", out);
       },
       {crypt + "Invalid arguments to getHashStringForType",
        crypt +
            "While hashing ...failed to set plain string  error: Error during plain text assign"}},
      {"empty key",
       [] { CryptEngine(CE_ENCRYPTION_DEFAULT, "").setKey(""); },
       {crypt + "invalid arguments to cryptEngine set key"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LogSummary(LogOf(c.body)), c.lines) << c.what;
}

// Three engines run in turn. The first encrypts without logging, the second fails to decrypt that
// text under another key, and the third fails because 8 bytes are no AES key length. That leaves
// two lines, in this order.
TEST(CryptLog, AValueThatDoesNotDecryptIsReportedWithCryptoppsReasonOnly) {
  std::string log = LogOf([] {
    std::string stored, out;
    Ready(std::string(32, 'K'))->encrypt("proxy-password", stored);
    Ready(kKey)->decrypt(stored, out);
    Ready(std::string(8, 'k'))->encrypt("proxy-password", out);
  });
  std::vector<std::string> lines = LogSummary(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  // Only the start is compared, because the rest is the library's own wording; the size check
  // below makes sure that some reason follows.
  EXPECT_EQ(lines[0].rfind("WARN CryptEngine Failed in error: ", 0), 0u) << lines[0];
  EXPECT_GT(lines[0].size(), std::string("WARN CryptEngine Failed in error: ").size());
  EXPECT_EQ(lines[1].rfind("WARN CryptEngine Failed to encrypt data  error: ", 0), 0u) << lines[1];
  // Searches the raw log rather than the summaries, so the value can't hide in a field that
  // LogSummary drops.
  EXPECT_EQ(log.find("proxy-password"), std::string::npos);
}

TEST(CryptLog, MissingFactsAreReportedWithTheStoreTag) {
  vorbtest::FakeMachineFacts noUser = vorbtest::SampleMachine();
  noUser.userName.reset();
  EXPECT_EQ(
      LogSummary(LogOf(
          [] { CryptEngine(CE_ENCRYPTION_DEFAULT, "").initialize(CE_ENCRYPTION_DEFAULT, ""); },
          noUser)),
      (std::vector<std::string>{"WARN NMB failed in getting logon user name",
                                "WARN NMB  Failed in getting user name while generating key",
                                "WARN CryptEngine Failed in key generation"}));

  vorbtest::FakeMachineFacts noSerial = vorbtest::SampleMachine();
  noSerial.machineSerial.reset();
  EXPECT_EQ(LogSummary(LogOf(
                [] {
                  std::string key;
                  CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey1(key);
                  CryptEngine::GenerateHDSerialList();
                },
                noSerial)),
            (std::vector<std::string>{"WARN NMB Failed in key1 generation",
                                      "WARN NMB Failed in key1 generation"}));
}

// Runs the three derivations, then succeeding and failing calls under each derived key and under
// an 8-byte key that AES refuses, and searches the raw log for anything secret that took part.
TEST(CryptLog, NoKeyVectorSeedOrDerivationTextReachesTheLog) {
  const std::string log = LogOf([] {
    CryptEngine derivation(CE_ENCRYPTION_DEFAULT, "");
    std::string key1, key2, keyDefault, stored, out;
    derivation.generateKey1(key1);
    derivation.generateKey2(key2);
    derivation.generateKey(keyDefault);
    for (const std::string& key : {key1, key2, keyDefault, std::string(8, 'k')}) {
      auto engine = Ready(key);
      engine->encrypt("proxy-password", stored);
      // 30 hex characters are 15 bytes, less than a block, so this fails under any key. With the
      // 8-byte key the encryption before it fails and leaves stored as the previous round filled
      // it, so there is still a text to cut.
      engine->decrypt(stored.substr(0, 30), out);
      engine->decrypt("0123456789ABCDEF0123456789ABCDEF", out);
    }
  });
  // Without this check the searches below would pass on an empty log and prove nothing.
  ASSERT_FALSE(log.empty()) << "the failures above are logged";
  const prefstore::StoreSettings settings = crypttest::TestSettings();
  std::string jumbledText = settings.derivationText;
  // Swaps neighbouring characters, so "abcd" becomes "badc" and an odd last character stays in
  // place. The text is searched for in this form as well as in its plain one.
  for (size_t i = 0; i + 1 < jumbledText.size(); i += 2)
    std::swap(jumbledText[i], jumbledText[i + 1]);
  for (const std::string& secret :
       {settings.derivationText, jumbledText, crypttest::ToHex(settings.initialisationVector),
        std::to_string(settings.defaultSeed), settings.placeholder, std::string("proxy-password"),
        std::string("0b007075750073020609740b73777671"),
        std::string("710e08740374027675747106040b7302")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}
