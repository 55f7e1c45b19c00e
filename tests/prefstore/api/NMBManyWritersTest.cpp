/*
 * Starts four processes that write one new SQLite store at the same time, then reads the store
 * back here and checks the values and the row count. The peers are held at a gate until the last
 * one has been started, so that their first calls, which create the file, can overlap. Reading
 * begins only after each peer has reported and exited, so the final state no longer changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "prefstore/api/NMBLibStruct.h"
#include "prefstore/crypt/CryptEngine.h"
#include "qltsignin/NMBInterface.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

// The shared-value pattern further down spells out the ranges these two give, ids 0 to 3 and
// indexes 0 to 19, so it must change with them.
constexpr int kPeers = 4;
constexpr int kRecordsPerPeer = 20;

// Reads in two calls: the first passes no buffer and gets the size, the second fills a buffer of
// that size. A failure gives an empty string, so callers must look at result as well. Unlike the
// peer's read, it needs no retry for a value that grew in between, because the writers have ended.
std::string Value(NMBLibStruct* ref, const std::string& subDomain, const std::string& key,
                  int& result) {
  unsigned int size = 0;
  result = nmb_getValueForKey(ref, "peers", subDomain.c_str(), key.c_str(), nullptr, &size, true);
  if (result != 0) return "";
  std::vector<char> buffer(size);
  char* data = buffer.data();
  result = nmb_getValueForKey(ref, "peers", subDomain.c_str(), key.c_str(), &data, &size, true);
  return result == 0 ? std::string(buffer.data()) : "";
}

}  // namespace

// Four processes create the store file together and write, each with a
// reference per call, records of their own and five shared ones. They take
// turns through SQLite's locks, with the real busy time-out and tries.
TEST(NMBManyWriters, EveryCommittedValueIsReadableAfterwardsAndNothingIsDeleted) {
  // The same machine facts for every process, so they derive the same keys.
  std::string etc = vorbtest::TestRoot() + "/machine/etc";
  ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
  vorbtest::WriteFile(etc + "/machine-id", "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
  std::string path = vorbtest::MakeTempDir("writers") + "/Zorvan/VORB/nmb.db";

  vorbtest::Gate gate;
  vorbtest::Subprocess::Options options;
  options.gateReadFd = gate.readFd();
  std::vector<std::unique_ptr<vorbtest::Subprocess>> peers;
  for (int id = 0; id < kPeers; ++id) {
    peers.push_back(std::make_unique<vorbtest::Subprocess>(
        std::vector<std::string>{STORE_PEER_PATH, path, std::to_string(id),
                                 std::to_string(kRecordsPerPeer)},
        options));
    ASSERT_TRUE(peers.back()->started());
  }
  // Released after the loop, since a peer let go earlier could finish before the last one started
  // and nothing would contend.
  gate.Release();
  for (auto& peer : peers) {
    EXPECT_EQ(peer->ReadLine(std::chrono::seconds(60)), std::optional<std::string>("done"));
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0);
  }

  NMBLibStruct::Key1.clear();
  NMBLibStruct::Key2.clear();
  CryptEngine::_hddSerialNumList.clear();
  NMBLibStruct* ref = nmb_createLibRef(path.c_str());
  ASSERT_NE(ref, nullptr);
  for (int id = 0; id < kPeers; ++id) {
    for (int i = 0; i < kRecordsPerPeer; ++i) {
      int result = 0;
      std::string value = Value(ref, "p" + std::to_string(id), "k" + std::to_string(i), result);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(value, "v" + std::to_string(id) + "-" + std::to_string(i));
    }
  }
  // Which peer wrote a shared key last differs from run to run, so only the form is checked.
  const std::regex sharedValue("[0-3]-(1?[0-9])");
  for (int k = 0; k < 5; ++k) {
    int result = 0;
    std::string value = Value(ref, "shared", "k" + std::to_string(k), result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::regex_match(value, sharedValue)) << value;
  }
  void* raw = ref;
  EXPECT_EQ(nmb_freeLibRef(&raw), 0);
  // 4 * 20 own records plus 5 shared ones make 85 rows. The 80 shared writes must have replaced
  // each other, not added rows.
  EXPECT_EQ(storetest::SqliteShell(path, "SELECT count(*) FROM nmb_data"),
            std::vector<std::string>{std::to_string(kPeers * kRecordsPerPeer + 5)});
}
