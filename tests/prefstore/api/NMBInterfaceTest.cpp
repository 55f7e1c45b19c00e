/*
 * Tests the C interface of the encrypted key-value store against a real SQLite file. Many tests
 * write and read through the nmb_ calls and then look at the result from outside, with the sqlite3
 * shell as a second connection, a cipher engine of their own, or the log the calls leave behind.
 * The fixture installs sample machine facts and clears the process-wide keys first, because the
 * keys are derived from those facts when a reference is created. The shell also plays another
 * program holding a lock, and direct writes to the file play damage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "prefstore/api/NMBLibStruct.h"
#include "prefstore/crypt/CryptEngine.h"
#include "qltsignin/NMBInterface.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/logging/LogTargetTestSupport.h"

namespace {

using vorbtest::Exists;

using Lines = std::vector<std::string>;

// Forgets the process's store keys and serial list, so that the next
// reference derives them from the facts in force.
void ForgetKeys() {
  // A reference fills these static members while they are empty and keeps what they already hold,
  // so without clearing them a change of machine facts would have no effect.
  NMBLibStruct::Key1.clear();
  NMBLibStruct::Key2.clear();
  NMBLibStruct::KeyDefault.clear();
  CryptEngine::_hddSerialNumList.clear();
}

// A reference for the length of a test.
struct Ref {
  explicit Ref(const std::string& path) : ref(nmb_createLibRef(path.c_str())) {}
  ~Ref() {
    void* raw = ref;
    EXPECT_EQ(nmb_freeLibRef(&raw), 0);
  }
  NMBLibStruct* ref;
};

// The value through the two calls a caller makes: size, then buffer.
int GetValue(NMBLibStruct* ref, const char* domain, const char* subDomain, const char* key,
             std::string& out, bool decrypt = true) {
  // A null buffer pointer asks for the size alone. The size counts the terminating NUL, so a
  // buffer of exactly that length holds the text and assign can stop at the NUL. A failed call
  // leaves out as it was.
  unsigned int size = 0;
  int result = nmb_getValueForKey(ref, domain, subDomain, key, nullptr, &size, decrypt);
  if (result != 0) return result;
  std::vector<char> buffer(size, 'x');
  char* data = buffer.data();
  result = nmb_getValueForKey(ref, domain, subDomain, key, &data, &size, decrypt);
  if (result == 0) out.assign(buffer.data());
  return result;
}

// "LEVEL component message" of each line of the host-style log.
Lines StoreLog() {
  Lines summary;
  const std::string log = vorbtest::TestHome() + "/Library/Logs/Skyloft/SLF/Mivra.log";
  for (const std::string& line : vorbtest::SplitLines(vorbtest::ReadFile(log))) {
    std::vector<std::string> fields;
    size_t start = 0;
    // At most nine separators are cut at, so a separator inside the message stays in the tenth
    // field and does not make an eleventh.
    for (size_t bar; fields.size() < 9 && (bar = line.find(" | ", start)) != std::string::npos;
         start = bar + 3)
      fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    if (fields.size() != 10u) continue;
    // The level field loses one character at each end, so a field of six characters gives the four
    // letters of INFO.
    summary.push_back(fields[1].substr(1, fields[1].size() - 2) + " " + fields[5] + " " +
                      fields[9]);
  }
  return summary;
}

// The facts member is declared first, so the sample facts are in force before the constructor's
// body forgets the keys, and the first reference of a test derives its keys from them. The short
// busy timeout and pause let calls on a locked file give up quickly.
class NMBInterfaceTest : public ::testing::Test {
 protected:
  NMBInterfaceTest()
      : facts(vorbtest::SampleMachine()),
        path(vorbtest::MakeTempDir("nmb") + "/Zorvan/VORB/nmb.db") {
    ForgetKeys();
    platform::SetSetting(platform::settings::kNmbBusyTimeoutMs, "5");
    platform::SetSetting(platform::settings::kNmbBusyPauseUs, "1000");
  }

  Lines Shell(const std::string& sql) { return storetest::ShellLines(path, sql); }

  // Looks the key up in all domains at once, so it suits tests where a key occurs once. Any other
  // number of rows gives a text such as <0 rows>, which fails the comparison and shows the count.
  // The key enters the statement as it stands and must hold no quote.
  std::string StoredValue(const std::string& key) {
    Lines lines = Shell("SELECT value FROM nmb_data WHERE key = '" + key + "'");
    return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " rows>";
  }

  vorbtest::ScopedMachineFacts facts;
  std::string path;
};

}  // namespace

TEST_F(NMBInterfaceTest, TheDefaultStoreFileLiesInTheUsersApplicationSupportFolder) {
  NMBLibStruct* ref = nmb_createLibRef(nullptr);
  ASSERT_NE(ref, nullptr);
  std::string expected = vorbtest::UserStoreFile();
  EXPECT_EQ(ref->prefsFilePath, expected);
  EXPECT_EQ(nmb_setValueForKey(ref, "d", "s", "k", "v"), 0);
  void* raw = ref;
  EXPECT_EQ(nmb_freeLibRef(&raw), 0);
  // The release clears the caller's pointer, and releasing a null pointer succeeds, so a repeated
  // release through the same variable does nothing.
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(storetest::SqliteShell(expected, "SELECT key FROM nmb_data"), Lines{"k"});
}

TEST_F(NMBInterfaceTest, ReleasingNothingSucceeds) {
  EXPECT_EQ(nmb_freeLibRef(nullptr), 0);
  void* none = nullptr;
  EXPECT_EQ(nmb_freeLibRef(&none), 0);
  nmb_shutdown();
}

TEST_F(NMBInterfaceTest, AStoreFileThatCannotBeOpenedGivesNoReference) {
  std::string folderInTheWay = vorbtest::MakeTempDir("nmb") + "/nmb.db";
  ASSERT_EQ(mkdir(folderInTheWay.c_str(), 0755), 0);
  EXPECT_EQ(nmb_createLibRef(folderInTheWay.c_str()), nullptr);
}

TEST_F(NMBInterfaceTest, ValuesRoundTripThroughTheTwoCallGetAndAreStoredEncrypted) {
  // Lengths of 1, 15 and 16 bytes test the edge of the 16-byte cipher block; the others span
  // several blocks or hold characters of two and three bytes, because sizes are counted in bytes.
  const std::vector<std::string> values = {
      "p",
      "fifteen chars..",
      "sixteen chars...",
      std::string(100, 'x'),
      "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC",
  };
  Ref store(path);
  ASSERT_NE(store.ref, nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string key = "k" + std::to_string(i);
    const std::string& value = values[i];
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", key.c_str(), value.c_str()), 0);

    std::string stored = StoredValue(key);
    // Padding adds at least one byte, so a value of n bytes takes n / 16 + 1 blocks of 32 hex
    // digits each. For 15 bytes that is 32 digits, for 16 bytes a further block makes it 64, and
    // for 100 bytes it is 7 blocks or 224 digits.
    EXPECT_EQ(stored.size(), 32 * (value.size() / 16 + 1)) << value;
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
    EXPECT_EQ(stored.find(value), std::string::npos);

    unsigned int size = 0;
    ASSERT_EQ(nmb_getValueForKey(store.ref, "d", "s", key.c_str(), nullptr, &size, true), 0);
    EXPECT_EQ(size, value.size() + 1);

    // Four bytes longer than the value: one for the terminator and three whose fill shows how far
    // a call wrote. The size announced first leaves no room for the terminator, so the call
    // answers -4, reports the size it needs and does not start writing the value.
    std::vector<char> buffer(value.size() + 4, 'x');
    char* data = buffer.data();
    size = static_cast<unsigned int>(value.size());
    EXPECT_EQ(nmb_getValueForKey(store.ref, "d", "s", key.c_str(), &data, &size, true), -4);
    EXPECT_EQ(size, value.size() + 1);
    EXPECT_EQ(buffer[0], 'x');

    // The refused call left the needed size in the variable, so the same call now succeeds. The
    // byte after the terminator lies past the announced size and keeps its fill.
    EXPECT_EQ(nmb_getValueForKey(store.ref, "d", "s", key.c_str(), &data, &size, true), 0);
    EXPECT_EQ(std::string(buffer.data(), value.size()), value);
    EXPECT_EQ(buffer[value.size()], '\0');
    EXPECT_EQ(buffer[value.size() + 1], 'x');

    // With the whole buffer announced, its last byte comes back as NUL: the call writes up to the
    // announced size, not just to the terminator. A caller must therefore not announce more than
    // it owns.
    size = static_cast<unsigned int>(buffer.size());
    EXPECT_EQ(nmb_getValueForKey(store.ref, "d", "s", key.c_str(), &data, &size, true), 0);
    EXPECT_EQ(buffer[value.size() + 3], '\0');

    std::string plainView;
    ASSERT_EQ(GetValue(store.ref, "d", "s", key.c_str(), plainView, false), 0);
    EXPECT_EQ(plainView, stored);
    std::string decrypted;
    // Decrypting by hand with Key1 shows which key the value was written with; a read through the
    // interface would not, as it falls back to Key2.
    CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
    ASSERT_TRUE(engine.initialize(CE_ENCRYPTION_DEFAULT, NMBLibStruct::Key1));
    EXPECT_EQ(engine.decrypt(stored, decrypted), CE_SUCCESS);
    EXPECT_EQ(decrypted, value);
  }
}

TEST_F(NMBInterfaceTest, TwoWritesOfAKeyLeaveOneRecordWithTheSecondValue) {
  Ref store(path);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "first"), 0);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "second"), 0);
  EXPECT_EQ(Shell("SELECT count(*) FROM nmb_data"), Lines{"1"});
  std::string value;
  EXPECT_EQ(GetValue(store.ref, "d", "s", "k", value), 0);
  EXPECT_EQ(value, "second");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits, and what remains must grant access to the owner alone.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Shell("SELECT key || '=' || value FROM nmb_meta ORDER BY key"),
            (Lines{"schema_compatibility_version=1", "schema_version=1"}));
}

TEST_F(NMBInterfaceTest, AnEmptyValueIsStoredEmptyAndCountsAsAValue) {
  Ref store(path);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", ""), 0);
  // An empty value is stored without encryption, which would have made it 32 digits. quote prints
  // an empty text as two quotes and a NULL as the word NULL, so the two can be told apart.
  EXPECT_EQ(Shell("SELECT quote(value) FROM nmb_data"), Lines{"''"});
  for (bool decrypt : {true, false}) {
    unsigned int size = 0;
    EXPECT_EQ(nmb_getValueForKey(store.ref, "d", "s", "k", nullptr, &size, decrypt), 0);
    EXPECT_EQ(size, 1u);
    char buffer[2] = {'x', 'x'};
    char* data = buffer;
    size = 2;
    EXPECT_EQ(nmb_getValueForKey(store.ref, "d", "s", "k", &data, &size, decrypt), 0);
    EXPECT_EQ(buffer[0], '\0');
  }
  unsigned int size = 0;
  EXPECT_EQ(nmb_getValueForKey(store.ref, "d", "s", "none", nullptr, &size, true), -8);
}

TEST_F(NMBInterfaceTest, ListingsGiveOneFieldPerRecordAndEndWithANullSlot) {
  Ref store(path);
  for (const char* key : {"k1", "k2", "k3"})
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", key, "v"), 0);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "other", "k4", "v"), 0);

  NMBData** list = nullptr;
  // The argument after the reference names the one column to fetch; the other pointers of each
  // entry stay null. A null key means every key of the domain and sub-domain, so k4 in the other
  // sub-domain is not listed.
  ASSERT_EQ(nmb_getRecordsForFields(store.ref, "key", "d", "s", nullptr, &list), 0);
  ASSERT_NE(list, nullptr);
  std::set<std::string> keys;
  size_t count = 0;
  for (; list[count] != nullptr; ++count) {
    EXPECT_EQ(list[count]->domain, nullptr);
    EXPECT_EQ(list[count]->subDomain, nullptr);
    EXPECT_EQ(list[count]->value, nullptr);
    ASSERT_NE(list[count]->key, nullptr);
    keys.insert(list[count]->key);
  }
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(keys, (std::set<std::string>{"k1", "k2", "k3"}));
  // The reference keeps the list and frees it, so callers must not free it and must copy what they
  // need before the next listing on the same reference.
  EXPECT_EQ(store.ref->records, list);

  // A second listing replaces (and frees) the first.
  ASSERT_EQ(nmb_getRecordsForFields(store.ref, "value", "d", "s", "k2", &list), 0);
  ASSERT_NE(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  // A listing hands values out as stored, still encrypted.
  EXPECT_EQ(std::string(list[0]->value), StoredValue("k2"));
  EXPECT_EQ(list[0]->key, nullptr);

  for (const char* field : {"domain", "subDomain"}) {
    ASSERT_EQ(nmb_getRecordsForFields(store.ref, field, "d", "other", nullptr, &list), 0);
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_STREQ(field[0] == 'd' ? list[0]->domain : list[0]->subDomain,
                 field[0] == 'd' ? "d" : "other");
  }

  EXPECT_EQ(nmb_getRecordsForFields(store.ref, "key", "d", "none", nullptr, &list), -8);
  EXPECT_EQ(nmb_getRecordsForFields(store.ref, "key", "d", "s", "none", &list), -8);
  // SQL cannot bind a column name as a parameter, so the field has to be one of the known names,
  // letter for letter. SQLite itself would accept Key or rowid, and the last text would read
  // another table if it became part of the statement.
  for (const char* field : {"Key", "rowid", "key, value", "*", "value FROM nmb_meta --"})
    EXPECT_EQ(nmb_getRecordsForFields(store.ref, field, "d", "s", nullptr, &list), -1) << field;
  // After a listing without a result the reference holds no list, so pointers from earlier
  // listings are no longer valid.
  EXPECT_EQ(store.ref->records, nullptr);
}

// Listings are filled straight from the statement into a list that grows as
// rows come; whatever the count, they hold what the file holds.
TEST_F(NMBInterfaceTest, LargeListingsHoldEveryRecordOfTheFileOnce) {
  Ref store(path);
  ASSERT_NE(store.ref, nullptr);
  // Up and down again: a list is first made as long as the one before.
  for (int count : {1, 15, 16, 17, 1000, 16, 1}) {
    SCOPED_TRACE(count);
    Shell("DELETE FROM nmb_data");
    // Writes the rows past the interface. The values are distinct and 32 hex digits long, like one
    // cipher block: for i = 2 the product 15838 gives 3DDE behind 28 zeros.
    Shell("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(count) +
          ") INSERT INTO nmb_data SELECT 'd', 's', 'k' || i, printf('%032X', i * 7919) FROM n");
    // Rows the listing leaves out (another sub-domain) or keeps without a
    // text (an empty value).
    Shell("INSERT INTO nmb_data VALUES ('d', 'other', 'x', 'y'), ('d', 's', 'empty', '')");
    for (const char* field : {"key", "value"}) {
      NMBData** list = nullptr;
      ASSERT_EQ(nmb_getRecordsForFields(store.ref, field, "d", "s", nullptr, &list), 0);
      // A multiset, because no order is expected and a row listed twice should show up as a
      // difference.
      std::multiset<std::string> listed;
      size_t records = 0;
      for (; list[records] != nullptr; ++records) {
        const char* text = field[0] == 'k' ? list[records]->key : list[records]->value;
        // The row with the empty value is still an entry, but its value pointer is null. With
        // count 1 the key listing has two records and two texts, the value listing two records and
        // one text.
        if (text != nullptr) listed.insert(text);
      }
      Lines expected =
          Shell(std::string("SELECT ") + field +
                " FROM nmb_data WHERE domain = 'd' AND subDomain = 's' AND " + field + " != ''");
      EXPECT_EQ(records, static_cast<size_t>(count) + 1);
      EXPECT_EQ(listed, std::multiset<std::string>(expected.begin(), expected.end()));
    }
  }
}

TEST_F(NMBInterfaceTest, DeleteWithANullKeyRemovesEveryKeyOfTheDomainAndSubDomain) {
  Ref store(path);
  for (const char* key : {"k1", "k2", "k3"})
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", key, "v"), 0);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "t", "k1", "v"), 0);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "e", "s", "k1", "v"), 0);

  EXPECT_EQ(nmb_deleteRecordForFields(store.ref, "d", "s", "k1"), 0);
  // Each record is shown as its three parts joined, so dtk1 is key k1 of sub-domain t in domain d.
  // The records of t and e show that a deletion stays within the given pair.
  EXPECT_EQ(Shell("SELECT domain || subDomain || key FROM nmb_data ORDER BY 1"),
            (Lines{"dsk2", "dsk3", "dtk1", "esk1"}));
  EXPECT_EQ(nmb_deleteRecordForFields(store.ref, "d", "s", nullptr), 0);
  EXPECT_EQ(Shell("SELECT domain || subDomain || key FROM nmb_data ORDER BY 1"),
            (Lines{"dtk1", "esk1"}));
  // Deleting what does not exist succeeds, unlike reading it, which gives -8.
  EXPECT_EQ(nmb_deleteRecordForFields(store.ref, "d", "none", nullptr), 0);
  EXPECT_EQ(nmb_deleteRecordForFields(store.ref, "d", "t", "none"), 0);
  std::string value;
  EXPECT_EQ(GetValue(store.ref, "d", "s", "k2", value), -8);
}

// Every refused call answers -3 without touching the file: another
// connection holds it locked, so a database call would answer -1.
TEST_F(NMBInterfaceTest, NullOrEmptyArgumentsAreRefusedBeforeTheFileIsTouched) {
  Ref store(path);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "v"), 0);
  storetest::SqliteSession holder(path);
  ASSERT_TRUE(holder.Run("BEGIN EXCLUSIVE;"));

  NMBLibStruct* r = store.ref;
  char buffer[8] = {};
  char* data = buffer;
  // A pointer to a null pointer is refused, whereas a null pointer in its place is a request for
  // the size.
  char* nullBuffer = nullptr;
  unsigned int size = sizeof buffer;
  NMBData** list = nullptr;
  // The list and delete cases have no null key, because there it means every key. An empty key is
  // refused, so an empty text cannot turn a single deletion into one of the whole sub-domain.
  struct Case {
    const char* what;
    std::function<int()> call;
  } cases[] = {
      {"get: null ref",
       [&] { return nmb_getValueForKey(nullptr, "d", "s", "k", &data, &size, true); }},
      {"get: null domain",
       [&] { return nmb_getValueForKey(r, nullptr, "s", "k", &data, &size, true); }},
      {"get: null sub-domain",
       [&] { return nmb_getValueForKey(r, "d", nullptr, "k", &data, &size, true); }},
      {"get: null key",
       [&] { return nmb_getValueForKey(r, "d", "s", nullptr, &data, &size, true); }},
      {"get: null size",
       [&] { return nmb_getValueForKey(r, "d", "s", "k", &data, nullptr, true); }},
      {"get: null buffer",
       [&] { return nmb_getValueForKey(r, "d", "s", "k", &nullBuffer, &size, true); }},
      {"get: empty domain",
       [&] { return nmb_getValueForKey(r, "", "s", "k", &data, &size, true); }},
      {"get: empty sub-domain",
       [&] { return nmb_getValueForKey(r, "d", "", "k", &data, &size, true); }},
      {"get: empty key", [&] { return nmb_getValueForKey(r, "d", "s", "", nullptr, &size, true); }},
      {"set: null ref", [&] { return nmb_setValueForKey(nullptr, "d", "s", "k", "v"); }},
      {"set: null domain", [&] { return nmb_setValueForKey(r, nullptr, "s", "k", "v"); }},
      {"set: null sub-domain", [&] { return nmb_setValueForKey(r, "d", nullptr, "k", "v"); }},
      {"set: null key", [&] { return nmb_setValueForKey(r, "d", "s", nullptr, "v"); }},
      {"set: null value", [&] { return nmb_setValueForKey(r, "d", "s", "k", nullptr); }},
      {"set: empty domain", [&] { return nmb_setValueForKey(r, "", "s", "k", "v"); }},
      {"set: empty sub-domain", [&] { return nmb_setValueForKey(r, "d", "", "k", "v"); }},
      {"set: empty key", [&] { return nmb_setValueForKey(r, "d", "s", "", "v"); }},
      {"list: null ref",
       [&] { return nmb_getRecordsForFields(nullptr, "key", "d", "s", nullptr, &list); }},
      {"list: null field",
       [&] { return nmb_getRecordsForFields(r, nullptr, "d", "s", nullptr, &list); }},
      {"list: null domain",
       [&] { return nmb_getRecordsForFields(r, "key", nullptr, "s", nullptr, &list); }},
      {"list: null sub-domain",
       [&] { return nmb_getRecordsForFields(r, "key", "d", nullptr, nullptr, &list); }},
      {"list: null out",
       [&] { return nmb_getRecordsForFields(r, "key", "d", "s", nullptr, nullptr); }},
      {"list: empty field",
       [&] { return nmb_getRecordsForFields(r, "", "d", "s", nullptr, &list); }},
      {"list: empty domain",
       [&] { return nmb_getRecordsForFields(r, "key", "", "s", nullptr, &list); }},
      {"list: empty sub-domain",
       [&] { return nmb_getRecordsForFields(r, "key", "d", "", nullptr, &list); }},
      {"list: empty key", [&] { return nmb_getRecordsForFields(r, "key", "d", "s", "", &list); }},
      {"delete: null ref", [&] { return nmb_deleteRecordForFields(nullptr, "d", "s", "k"); }},
      {"delete: null domain", [&] { return nmb_deleteRecordForFields(r, nullptr, "s", "k"); }},
      {"delete: null sub-domain", [&] { return nmb_deleteRecordForFields(r, "d", nullptr, "k"); }},
      {"delete: empty domain", [&] { return nmb_deleteRecordForFields(r, "", "s", "k"); }},
      {"delete: empty sub-domain", [&] { return nmb_deleteRecordForFields(r, "d", "", "k"); }},
      {"delete: empty key", [&] { return nmb_deleteRecordForFields(r, "d", "s", ""); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), -3) << c.what;
  EXPECT_EQ(size, sizeof buffer);
  EXPECT_EQ(list, nullptr);
  // Shows that the lock was really in force: with good arguments the call does reach the file and
  // fails with -1.
  EXPECT_EQ(nmb_setValueForKey(r, "d", "s", "k", "v"), -1);

  ASSERT_TRUE(holder.Run("ROLLBACK;"));
  EXPECT_EQ(Shell("SELECT count(*) FROM nmb_data"), Lines{"1"});
}

// Each refusal names its operation and what was wrong, at its own level.
TEST_F(NMBInterfaceTest, EachRefusalLogsItsOwnLine) {
  Ref store(path);
  NMBLibStruct* r = store.ref;
  char buffer[8] = {};
  char* data = buffer;
  unsigned int size = sizeof buffer;
  NMBData** list = nullptr;
  // Null arguments are checked before empty ones and share one line per operation. The listing
  // case with both field and key empty logs the key's line, so the key is checked before the
  // field.
  struct Case {
    std::function<int()> call;
    int result;
    const char* line;
  } cases[] = {
      {[&] { return nmb_getValueForKey(r, "d", "s", nullptr, &data, &size, true); }, -3,
       "WARN NMB Invalid arguments in get value for key...in nmb_getValueForKey"},
      {[&] { return nmb_getValueForKey(r, "", "s", "k", &data, &size, true); }, -3,
       "WARN NMB Invalid domain to getValForKey"},
      {[&] { return nmb_getValueForKey(r, "d", "", "k", &data, &size, true); }, -3,
       "WARN NMB Invalid sub domain to getValForKey"},
      {[&] { return nmb_getValueForKey(r, "d", "s", "", &data, &size, true); }, -3,
       "WARN NMB Invalid key to getValForKey"},
      {[&] { return nmb_setValueForKey(r, "d", "s", "k", nullptr); }, -3,
       "ERROR NMB Invalid arguments in set value for key..."},
      {[&] { return nmb_setValueForKey(r, "", "s", "k", "v"); }, -3,
       "WARN NMB Invalid domain to setValForKey"},
      {[&] { return nmb_setValueForKey(r, "d", "", "k", "v"); }, -3,
       "WARN NMB Invalid sub domain to setValForKey"},
      {[&] { return nmb_setValueForKey(r, "d", "s", "", "v"); }, -3,
       "WARN NMB Invalid key to setValForKey"},
      {[&] { return nmb_getRecordsForFields(r, "key", "d", "s", nullptr, nullptr); }, -3,
       "ERROR NMB Invalid arguments to nmb_getRecords..."},
      {[&] { return nmb_getRecordsForFields(r, "key", "", "s", nullptr, &list); }, -3,
       "WARN NMB Invalid domain to nmb_getRecordsForFields"},
      {[&] { return nmb_getRecordsForFields(r, "key", "d", "", nullptr, &list); }, -3,
       "WARN NMB Invalid subDomain to nmb_getRecordsForFields"},
      {[&] { return nmb_getRecordsForFields(r, "", "d", "s", "", &list); }, -3,
       "WARN NMB Invalid key to nmb_getRecordsForFields"},
      {[&] { return nmb_getRecordsForFields(r, "", "d", "s", nullptr, &list); }, -3,
       "WARN NMB Invalid fieldname to nmb_getRecordsForFields"},
      {[&] { return nmb_deleteRecordForFields(r, "d", nullptr, "k"); }, -3,
       "ERROR NMB Invalid arguments to nmb_deleteRecordForFields..."},
      {[&] { return nmb_deleteRecordForFields(r, "", "s", "k"); }, -3,
       "WARN NMB Invalid domain to nmb_deleteRecordForFields"},
      {[&] { return nmb_deleteRecordForFields(r, "d", "", "k"); }, -3,
       "WARN NMB Invalid subDomain to nmb_deleteRecordForFields"},
      {[&] { return nmb_deleteRecordForFields(r, "d", "s", ""); }, -3,
       "WARN NMB Invalid key to nmb_deleteRecordForFields"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.result) << c.line;
    // The log grows with each call, so the last line is compared; a refusal must log nothing after
    // its own line.
    Lines log = StoreLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.line);
  }
}

// Every operation meets a file that was damaged under its open reference,
// replaces it and makes its call once more on the fresh file.
TEST_F(NMBInterfaceTest, EachOperationRepeatsItsCallOnceAfterRecovery) {
  char buffer[8] = {};
  char* data = buffer;
  unsigned int size = sizeof buffer;
  NMBData** list = nullptr;
  // The reads expect -8 because the fresh file no longer has the record. The write and the
  // deletion give 0, the latter because removing nothing counts as success.
  struct Case {
    std::function<int(NMBLibStruct*)> call;
    int result;
    const char* retrying;
  } cases[] = {
      {[&](NMBLibStruct* r) { return nmb_getValueForKey(r, "d", "s", "k", &data, &size, true); },
       -8,
       "INFO NMB Initial call to nmd_getRecordsWithFields was a failure, retrying after recovery"},
      {[&](NMBLibStruct* r) { return nmb_setValueForKey(r, "d", "s", "k", "v"); }, 0,
       "INFO NMB Initial call to nmd_setValueWithFields was a failure, retrying after recovery"},
      {[&](NMBLibStruct* r) { return nmb_getRecordsForFields(r, "key", "d", "s", nullptr, &list); },
       -8,
       "INFO NMB Initial call to nmd_getRecordsWithFields was a failure, retrying after recovery"},
      {[&](NMBLibStruct* r) { return nmb_deleteRecordForFields(r, "d", "s", "k"); }, 0,
       "INFO NMB Initial call to nmd_deleteRecordWithFields was a failure, retrying after "
       "recovery"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retrying);
    Ref store(path);
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "v"), 0);
    std::string content = vorbtest::ReadFile(path);
    // The first 100 bytes of an SQLite file are its header. The pattern starts with 0xA5 where the
    // header's text should begin, so the file no longer passes for a database.
    for (int i = 0; i < 100; ++i) content[i] = static_cast<char>(0xA5 ^ i);
    vorbtest::WriteFile(path, content);
    const size_t before = StoreLog().size();

    EXPECT_EQ(c.call(store.ref), c.result);
    Lines log = StoreLog();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before));
    // The log was cut down to this call's lines, so exactly one retry is counted, and no line
    // about the retried call may follow it.
    EXPECT_EQ(std::count(log.begin(), log.end(), c.retrying), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                              return line.find("Retried call") != std::string::npos;
                            }),
              0);
    EXPECT_EQ(Shell("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (Lines{"nmb_data", "nmb_meta"}));
  }
}

// Each text serves as domain, sub-domain, key and value at once, so quotes, semicolons, SQL words
// and format signs pass through each place a caller's text can take.
TEST_F(NMBInterfaceTest, OutsideTextsRoundTripUnchanged) {
  const std::vector<std::string> texts = {
      "' OR '1'='1", "x'; DROP TABLE nmb_data; --",
      ";",           "a;b",
      "\"",          "\"quoted\"",
      "AND",         "k' AND key='k",
      "%s%n",
  };
  Ref store(path);
  // A bystander: if one of the texts were read as SQL, this record could change or vanish. The
  // deletions with a null key at the end are the hardest trial, as ' OR '1'='1 would then match it
  // too.
  ASSERT_EQ(nmb_setValueForKey(store.ref, "plain", "plain", "plain", "kept"), 0);
  for (const std::string& text : texts) {
    const char* t = text.c_str();
    ASSERT_EQ(nmb_setValueForKey(store.ref, t, t, t, t), 0) << text;
    std::string value;
    EXPECT_EQ(GetValue(store.ref, t, t, t, value), 0);
    EXPECT_EQ(value, text);
    NMBData** list = nullptr;
    ASSERT_EQ(nmb_getRecordsForFields(store.ref, "key", t, t, nullptr, &list), 0);
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(std::string(list[0]->key), text);
    EXPECT_EQ(list[1], nullptr);
  }
  EXPECT_EQ(Shell("SELECT count(*) FROM nmb_data"), Lines{std::to_string(texts.size() + 1)});
  for (const std::string& text : texts)
    EXPECT_EQ(nmb_deleteRecordForFields(store.ref, text.c_str(), text.c_str(), nullptr), 0);
  EXPECT_EQ(Shell("SELECT domain || subDomain || key FROM nmb_data"), Lines{"plainplainplain"});
}

TEST_F(NMBInterfaceTest, AValueThatNoKeyDecryptsIsDeletedByTheReadThatFindsIt) {
  Ref store(path);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "secret"), 0);
  std::string stored = StoredValue("k");
  // Hex in small letters is refused although its digits mean the same bytes, so the stored form
  // must be upper-case. The damaged text keeps its length and has another last byte.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"lowercase hex",
       [&] {
         std::string lower = stored;
         for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return lower;
       }()},
      {"damaged hex", stored.substr(0, stored.size() - 2) + "00"},
      {"not hex", "plain text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shell("INSERT OR REPLACE INTO nmb_data VALUES ('d', 's', 'bad', '" + c.text + "')");
    std::string value;
    // The order matters. A read without decryption returns the text and keeps the record; the
    // decrypting read answers -10 and deletes it; the repeated read finds nothing and answers -8.
    EXPECT_EQ(GetValue(store.ref, "d", "s", "bad", value, false), 0);
    EXPECT_EQ(value, c.text);
    EXPECT_EQ(GetValue(store.ref, "d", "s", "bad", value), -10);
    EXPECT_EQ(GetValue(store.ref, "d", "s", "bad", value), -8);
  }
  std::string value;
  EXPECT_EQ(GetValue(store.ref, "d", "s", "k", value), 0);
  EXPECT_EQ(value, "secret");
}

TEST_F(NMBInterfaceTest, DamagedFilesAreReplacedByAFreshStore) {
  {
    // The inner blocks release each reference before the file is altered, so the damage is met
    // when the file is next opened and not by a connection already open.
    Ref store(path);
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "v"), 0);
  }
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 31 + 7) % 256);
  vorbtest::WriteFile(path, bytes);
  {
    Ref store(path);
    ASSERT_NE(store.ref, nullptr);
    std::string value;
    EXPECT_EQ(GetValue(store.ref, "d", "s", "k", value), -8);
    EXPECT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "v"), 0);
  }
  // The file is still a valid database here but lacks a table the store needs, and opening it has
  // to bring that table back.
  Shell("DROP TABLE nmb_data");
  {
    Ref store(path);
    ASSERT_NE(store.ref, nullptr);
    EXPECT_EQ(Shell("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (Lines{"nmb_data", "nmb_meta"}));
    EXPECT_EQ(Shell("SELECT count(*) FROM nmb_data"), Lines{"0"});
  }
}

TEST_F(NMBInterfaceTest, AFileDamagedUnderAnOpenReferenceIsReplacedAndTheCallRepeated) {
  Ref store(path);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "v"), 0);
  // Garbage over the header, its change counter included, so that the open
  // connection reads the first page again.
  std::string content = vorbtest::ReadFile(path);
  for (int i = 0; i < 100; ++i) content[i] = static_cast<char>(0xA5 ^ i);
  vorbtest::WriteFile(path, content);

  EXPECT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k2", "v2"), 0);
  EXPECT_EQ(Shell("SELECT key FROM nmb_data"), Lines{"k2"});
  EXPECT_EQ(Shell("SELECT key || '=' || value FROM nmb_meta ORDER BY key"),
            (Lines{"schema_compatibility_version=1", "schema_version=1"}));
}

TEST_F(NMBInterfaceTest, ALockedFileFailsTheCallsAndNothingIsDeleted) {
  {
    Ref store(path);
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "v"), 0);
  }
  // Opened before the lock is taken, because creating a reference on the locked file fails, as the
  // last call under the lock shows.
  Ref store(path);
  storetest::SqliteSession holder(path);
  ASSERT_TRUE(holder.Run("BEGIN EXCLUSIVE;"));
  std::string value;
  EXPECT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "new"), -1);
  EXPECT_EQ(GetValue(store.ref, "d", "s", "k", value), -1);
  NMBData** list = nullptr;
  EXPECT_EQ(nmb_getRecordsForFields(store.ref, "key", "d", "s", nullptr, &list), -1);
  EXPECT_EQ(nmb_deleteRecordForFields(store.ref, "d", "s", nullptr), -9);
  EXPECT_EQ(nmb_createLibRef(path.c_str()), nullptr);
  ASSERT_TRUE(holder.Run("ROLLBACK;"));

  // A lock is not damage: the recovery that replaces a broken file must not start here, or the
  // records would be lost. The old value shows that the failed write and deletion left the record
  // alone.
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(GetValue(store.ref, "d", "s", "k", value), 0);
  EXPECT_EQ(value, "v");
}

TEST_F(NMBInterfaceTest, KeysAreDerivedOncePerProcess) {
  Ref first(path);
  ASSERT_NE(first.ref, nullptr);
  const std::string key1 = NMBLibStruct::Key1, key2 = NMBLibStruct::Key2,
                    keyDefault = NMBLibStruct::KeyDefault;
  EXPECT_EQ(key1.size(), 32u);
  EXPECT_EQ(key2.size(), 32u);
  EXPECT_EQ(keyDefault.size(), 32u);
  EXPECT_NE(key1, key2);

  vorbtest::FakeMachineFacts other = vorbtest::SampleMachine();
  // Serial and user name both differ from the sample, so keys derived a second time would not
  // match the copies taken above.
  other.machineSerial = "ffffffffffffffffffffffffffffffff";
  other.userName = "bob";
  vorbtest::ScopedMachineFacts otherFacts(other);
  Ref second(path);
  ASSERT_NE(second.ref, nullptr);
  EXPECT_EQ(NMBLibStruct::Key1, key1);
  EXPECT_EQ(NMBLibStruct::Key2, key2);
  EXPECT_EQ(NMBLibStruct::KeyDefault, keyDefault);
  EXPECT_EQ(CryptEngine::_hddSerialNumList.size(), 1u);
}

// A plain TEST, because the fixture would install the complete sample facts. The keys are cleared
// by hand before the reference is created, otherwise Key1 from an earlier test could still be
// there.
TEST(NMBInterfaceKeys, WithoutTheFirstKeyValuesAreWrittenAndReadWithTheSecond) {
  vorbtest::FakeMachineFacts facts = vorbtest::SampleMachine();
  facts.machineSerial.reset();
  vorbtest::ScopedMachineFacts noSerial(facts);
  ForgetKeys();
  std::string path = vorbtest::MakeTempDir("nmb") + "/nmb.db";
  Ref store(path);
  ASSERT_NE(store.ref, nullptr);
  EXPECT_TRUE(NMBLibStruct::Key1.empty());
  ASSERT_EQ(NMBLibStruct::Key2.size(), 32u);
  ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", "secret"), 0);
  std::string value;
  ASSERT_EQ(GetValue(store.ref, "d", "s", "k", value), 0);
  EXPECT_EQ(value, "secret");

  // Fetches the stored text without decryption and decrypts it with Key2 alone, which shows that
  // the write fell back to the second key and not just the read.
  ASSERT_EQ(GetValue(store.ref, "d", "s", "k", value, false), 0);
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  ASSERT_TRUE(engine.initialize(CE_ENCRYPTION_DEFAULT, NMBLibStruct::Key2));
  std::string plain;
  EXPECT_EQ(engine.decrypt(value, plain), CE_SUCCESS);
  EXPECT_EQ(plain, "secret");

  Lines log = StoreLog();
  for (const char* expected :
       {"WARN CryptEngine Failed in key1 generation",
        "WARN NMB PrimaryKey is empty, trying Fallback Key", "WARN NMB key1 is empty"})
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << expected;
}

TEST_F(NMBInterfaceTest, TheLogNamesRecordsButNeverValuesOrKeys) {
  const std::string secret = "top-secret-value";
  {
    Ref store(path);
    ASSERT_EQ(nmb_setValueForKey(store.ref, "d", "s", "k", secret.c_str()), 0);
    std::string value;
    ASSERT_EQ(GetValue(store.ref, "d", "s", "k", value), 0);
    // Well-formed hex of 16 bytes, one cipher block, that neither key decrypts: it brings out both
    // failure lines and the deletion line.
    Shell("INSERT INTO nmb_data VALUES ('d', 's', 'bad', '00112233445566778899AABBCCDDEEFF')");
    EXPECT_EQ(GetValue(store.ref, "d", "s", "bad", value), -10);
    // Both calls have an empty domain, but the null size is checked first, so this one logs the
    // line for invalid arguments and the next the line for the domain.
    EXPECT_EQ(nmb_getValueForKey(store.ref, "", "s", "k", nullptr, nullptr, true), -3);
    unsigned int size = 0;
    EXPECT_EQ(nmb_getValueForKey(store.ref, "", "s", "k", nullptr, &size, true), -3);
  }
  // Read after the block has ended, since the release line is written when the reference goes
  // away. The size line says 17 for the 16 characters of the secret plus the terminator.
  Lines log = StoreLog();
  for (const char* expected : {
           "INFO NMB Build Version - 9.0.1.57",
           "INFO NMB Logging Level verbosity Set  to 4",
           "INFO NMB Successfully updated nmb.db for fields domain:d subdomain:s key:k in "
           "nmb_setValueForKey",
           "INFO NMB returning size of value as:17 in nmb_getValueForKey",
           "INFO NMB Successfully retreived value from nmb domain:d subdomain:s key:k in "
           "nmb_getValueForKey",
           "WARN NMB Failed to decrypt in nmb_getValueForKey using Key1",
           "ERROR NMB Failed to decrypt in nmb_getValueForKey using Key2",
           "INFO NMB Deleting record with fields domain:d subDomain:s key:bad",
           "WARN NMB Invalid arguments in get value for key...in nmb_getValueForKey",
           "WARN NMB Invalid domain to getValForKey",
           "INFO NMB Released NMB refrence successfully in nmb_freeLibRef",
       }) {
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << expected;
  }
  const std::string content =
      vorbtest::ReadFile(vorbtest::TestHome() + "/Library/Logs/Skyloft/SLF/Mivra.log");
  // The whole file is searched and not the summary, so lines that StoreLog passes over are covered
  // too. For the keys the first eight characters are looked for, which also catches a key printed
  // in part from its start.
  EXPECT_EQ(content.find(secret), std::string::npos);
  for (const std::string* key :
       {&NMBLibStruct::Key1, &NMBLibStruct::Key2, &NMBLibStruct::KeyDefault})
    EXPECT_EQ(content.find(key->substr(0, 8)), std::string::npos);
}
