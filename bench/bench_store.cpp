// Operations per second of the preferences store against SQLite used
// directly, with values of 16 B, 256 B and 4 KB, on store files in a
// temporary folder:
//   A  the store as the applet uses it: a reference made, one operation, freed
//      (and a get so with the effective user at the console: getConsoleUser)
//   B  the store with one reference held
//   C  SQLite with one connection and prepared statements, doing the same
//      transactions on the same schema with stored values of the same length
//   D  SQLite opening and closing its connection for every operation
//   E  for get only: C followed by the decoding that the store's get has to
//      do, done directly: the stored uppercase hex decoded, AES-256-CBC
//      decrypted with Crypto++ (the key schedule made once), the PKCS #7
//      padding checked and removed, the value copied into the buffer
// Prints the rates and the ratios B/C and A/D for set, get, list and
// delete, and B/E for get (medians of interleaved repetitions). The first
// reference of the process, which derives the store keys, is timed apart,
// and so is one line of the host-style log, which every store operation
// writes.
//
// Get and list B/C, and get B/E, are measured twice: with the log on, and in
// a child process whose log is off (it has no log folder, so the store's
// lines stop before any lock or file). Listings of 1k, 10k and 100k records give the
// cost per record of B and C. Each process prints its peak RSS, and the
// parent the growth of its RSS over 1e5 gets and 1e5 listings.
//
// Everything is written below a temporary folder (HOME and the machine
// folders included) that is removed at the end.
#include <benchmark/benchmark.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ProgramFolder.h"
#include "bench/RateReporter.h"
#include "platform/settings/Settings.h"
#include "qltsignin/NMBInterface.h"
#include "utils/logging/Logger.h"

namespace {

const char kDomain[] = "bench";
const char kSubDomain[] = "records";
const char kKey[] = "key";
// Records in the sub-domain that a listing returns.
constexpr int kListed = 20;

const char kCreateData[] =
    "CREATE TABLE IF NOT EXISTS nmb_data ( domain varchar(25), subDomain varchar(25), key "
    "varchar(100), value "
    "TEXT, PRIMARY KEY (domain, subDomain, key) );";
const char kCreateMeta[] =
    "CREATE TABLE IF NOT EXISTS nmb_meta ( key varchar(25), value TEXT, constraint pk PRIMARY KEY "
    "(key) );"
    "INSERT OR REPLACE INTO nmb_meta (key,value) VALUES ('schema_version', '1');"
    "INSERT OR REPLACE INTO nmb_meta (key,value) VALUES ('schema_compatibility_version', '1');";
const char kBegin[] = "BEGIN TRANSACTION \"setValueTransaction\"";
const char kEnd[] = "END TRANSACTION \"setValueTransaction\"";
const char kInsert[] =
    "INSERT OR REPLACE INTO nmb_data (domain, subDomain, key, value) VALUES (?, ?, ?, ?)";
const char kSelect[] = "SELECT value FROM nmb_data WHERE domain = ? AND subDomain = ? AND key = ?";
const char kList[] = "SELECT key FROM nmb_data WHERE domain = ? AND subDomain = ?";
const char kDelete[] = "DELETE FROM nmb_data WHERE domain = ? AND subDomain = ? AND key = ?";

std::string& Folder() {
  static std::string folder;
  return folder;
}

std::string PlainValue(int64_t size) { return std::string(static_cast<size_t>(size), 'p'); }

// Uppercase hex of the length the store writes for a value of `size` bytes.
std::string StoredLike(int64_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex(static_cast<size_t>(32 * (size / 16 + 1)), '0');
  for (size_t i = 0; i < hex.size(); ++i) hex[i] = kDigits[(i * 7 + 3) % 16];
  return hex;
}

std::string PathFor(const benchmark::State& state, const char* kind) {
  return Folder() + "/" + kind + "-" + std::to_string(state.range(0)) + ".db";
}

// ---- The store ----

NMBLibStruct* Reference(const std::string& path) {
  NMBLibStruct* ref = nmb_createLibRef(path.c_str());
  if (ref == nullptr) std::fprintf(stderr, "no reference on %s\n", path.c_str());
  return ref;
}

void Release(NMBLibStruct* ref) {
  void* raw = ref;
  nmb_freeLibRef(&raw);
}

enum class Op { kSet, kGet, kList, kDelete };

// Records that an operation of `op` finds, written by the store.
void PrepareStore(const std::string& path, Op op, const std::string& value) {
  NMBLibStruct* ref = Reference(path);
  if (ref == nullptr) return;
  nmb_setValueForKey(ref, kDomain, kSubDomain, kKey, value.c_str());
  if (op == Op::kList) {
    for (int i = 0; i < kListed; ++i)
      nmb_setValueForKey(ref, kDomain, kSubDomain, ("k" + std::to_string(i)).c_str(),
                         value.c_str());
  }
  Release(ref);
}

// One operation of `op` on `ref`; false when it failed.
bool StoreOp(NMBLibStruct* ref, Op op, const std::string& value, std::vector<char>& buffer) {
  switch (op) {
    case Op::kSet:
      return nmb_setValueForKey(ref, kDomain, kSubDomain, kKey, value.c_str()) == 0;
    case Op::kGet: {
      char* data = buffer.data();
      unsigned int size = static_cast<unsigned int>(buffer.size());
      return nmb_getValueForKey(ref, kDomain, kSubDomain, kKey, &data, &size, true) == 0;
    }
    case Op::kList: {
      NMBData** list = nullptr;
      return nmb_getRecordsForFields(ref, "key", kDomain, kSubDomain, nullptr, &list) == 0;
    }
    case Op::kDelete:
      return nmb_deleteRecordForFields(ref, kDomain, kSubDomain, kKey) == 0;
  }
  return false;
}

template <bool kHeld>
void StoreBenchmark(benchmark::State& state, Op op) {
  const std::string path = PathFor(state, kHeld ? "storeB" : "storeA");
  const std::string value = PlainValue(state.range(0));
  std::vector<char> buffer(value.size() + 1);
  PrepareStore(path, op, value);
  NMBLibStruct* held = kHeld ? Reference(path) : nullptr;
  for (auto _ : state) {
    if (op == Op::kDelete) {
      state.PauseTiming();
      NMBLibStruct* writer = kHeld ? held : Reference(path);
      nmb_setValueForKey(writer, kDomain, kSubDomain, kKey, value.c_str());
      if (!kHeld) Release(writer);
      state.ResumeTiming();
    }
    NMBLibStruct* ref = kHeld ? held : Reference(path);
    if (ref == nullptr || !StoreOp(ref, op, value, buffer)) {
      state.SkipWithError("store operation failed");
      break;
    }
    if (!kHeld) Release(ref);
  }
  if (held != nullptr) Release(held);
  state.SetItemsProcessed(state.iterations());
}

// A store get per reference with the effective user at the console, as on a
// desktop: every reference then looks the console user up (logind and the
// password database) to find its log folder.
void StoreGetWithConsoleUser(benchmark::State& state) {
  platform::SetSetting(platform::settings::kConsoleUser, std::to_string(geteuid()));
  StoreBenchmark<false>(state, Op::kGet);
  platform::ResetSetting(platform::settings::kConsoleUser);
}

// ---- SQLite directly ----

struct Statements {
  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* end = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* list = nullptr;
  sqlite3_stmt* remove = nullptr;

  bool Open(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_busy_timeout(db, 2000);
    return Prepare(kBegin, &begin) && Prepare(kEnd, &end) && Prepare(kInsert, &insert) &&
           Prepare(kSelect, &select) && Prepare(kList, &list) && Prepare(kDelete, &remove);
  }
  void Close() {
    for (sqlite3_stmt* statement : {begin, end, insert, select, list, remove})
      sqlite3_finalize(statement);
    sqlite3_close(db);
    *this = Statements();
  }
  bool Prepare(const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v2(db, sql, -1, out, nullptr) == SQLITE_OK;
  }

  // Binds the texts from the first parameter on, steps to the end, resets;
  // each row's first column is read. False unless it ended with SQLITE_DONE.
  static bool Run(sqlite3_stmt* statement, std::initializer_list<const std::string*> texts) {
    int index = 0;
    for (const std::string* text : texts)
      sqlite3_bind_text(statement, ++index, text->data(), static_cast<int>(text->size()),
                        SQLITE_STATIC);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
      benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
    sqlite3_reset(statement);
    return code == SQLITE_DONE;
  }

  bool Write(sqlite3_stmt* statement, std::initializer_list<const std::string*> texts) {
    return Run(begin, {}) && Run(statement, texts) && Run(end, {});
  }
};

const std::string kDomainText = kDomain;
const std::string kSubDomainText = kSubDomain;
const std::string kKeyText = kKey;

bool RawOp(Statements& s, Op op, const std::string& stored) {
  switch (op) {
    case Op::kSet:
      return s.Write(s.insert, {&kDomainText, &kSubDomainText, &kKeyText, &stored});
    case Op::kGet:
      return Statements::Run(s.select, {&kDomainText, &kSubDomainText, &kKeyText});
    case Op::kList:
      return Statements::Run(s.list, {&kDomainText, &kSubDomainText});
    case Op::kDelete:
      return s.Write(s.remove, {&kDomainText, &kSubDomainText, &kKeyText});
  }
  return false;
}

void PrepareRaw(const std::string& path, Op op, const std::string& stored) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, kCreateData, nullptr, nullptr, nullptr);
  sqlite3_exec(db, kCreateMeta, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Statements s;
  if (!s.Open(path)) return;
  RawOp(s, Op::kSet, stored);
  if (op == Op::kList) {
    for (int i = 0; i < kListed; ++i) {
      const std::string key = "k" + std::to_string(i);
      s.Write(s.insert, {&kDomainText, &kSubDomainText, &key, &stored});
    }
  }
  s.Close();
}

template <bool kHeld>
void RawBenchmark(benchmark::State& state, Op op) {
  const std::string path = PathFor(state, kHeld ? "rawC" : "rawD");
  const std::string stored = StoredLike(state.range(0));
  PrepareRaw(path, op, stored);
  Statements held;
  if (kHeld && !held.Open(path)) state.SkipWithError("cannot open");
  for (auto _ : state) {
    if (op == Op::kDelete) {
      state.PauseTiming();
      Statements writer;
      if (!kHeld) writer.Open(path);
      RawOp(kHeld ? held : writer, Op::kSet, stored);
      if (!kHeld) writer.Close();
      state.ResumeTiming();
    }
    Statements once;
    if (!kHeld && !once.Open(path)) {
      state.SkipWithError("cannot open");
      break;
    }
    if (!RawOp(kHeld ? held : once, op, stored)) {
      state.SkipWithError("sqlite operation failed");
      break;
    }
    if (!kHeld) once.Close();
  }
  if (kHeld) held.Close();
  state.SetItemsProcessed(state.iterations());
}

// ---- SQLite directly, with the store's decoding ----

const std::string kCipherKey(32, '\x5A');
const std::string kCipherVector = "0123456789abcdef";

const CryptoPP::byte* CipherBytes(const std::string& text) {
  return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

// The uppercase hex of the AES-256-CBC (PKCS #7) cipher text of `plain`.
std::string EncryptedLike(const std::string& plain) {
  CryptoPP::CBC_Mode<CryptoPP::Rijndael>::Encryption encryptor;
  encryptor.SetKeyWithIV(CipherBytes(kCipherKey), kCipherKey.size(), CipherBytes(kCipherVector));
  std::string stored;
  CryptoPP::StringSource(
      plain, true,
      new CryptoPP::StreamTransformationFilter(
          encryptor, new CryptoPP::HexEncoder(new CryptoPP::StringSink(stored), true)));
  return stored;
}

// The value of each character as an uppercase hex digit, -1 for the rest.
const std::array<signed char, 256>& HexDigits() {
  static const std::array<signed char, 256> digits = [] {
    std::array<signed char, 256> table;
    table.fill(-1);
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) table['A' + i] = static_cast<signed char>(10 + i);
    return table;
  }();
  return digits;
}

// The bytes of uppercase hex text; false for any other text.
bool DecodeHex(const unsigned char* text, size_t length, std::string& bytes) {
  if (length % 2 != 0) return false;
  const std::array<signed char, 256>& digits = HexDigits();
  bytes.resize(length / 2);
  int invalid = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = digits[text[2 * i]], low = digits[text[2 * i + 1]];
    invalid |= high | low;
    bytes[i] = static_cast<char>(high << 4 | low);
  }
  return invalid >= 0;
}

// One value read as the store reads it and decoded as the store decodes it,
// into `buffer`; false when the row is missing or does not decode.
bool DecryptingGet(Statements& s, CryptoPP::CBC_Mode<CryptoPP::Rijndael>::Decryption& decryptor,
                   std::vector<char>& buffer) {
  sqlite3_stmt* select = s.select;
  int index = 0;
  for (const std::string* text : {&kDomainText, &kSubDomainText, &kKeyText})
    sqlite3_bind_text(select, ++index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
  bool ok = sqlite3_step(select) == SQLITE_ROW;
  std::string bytes;
  if (ok) {
    const unsigned char* stored = sqlite3_column_text(select, 0);
    ok = stored != nullptr &&
         DecodeHex(stored, static_cast<size_t>(sqlite3_column_bytes(select, 0)), bytes) &&
         !bytes.empty() && bytes.size() % CryptoPP::Rijndael::BLOCKSIZE == 0;
  }
  sqlite3_reset(select);
  if (!ok) return false;
  decryptor.Resynchronize(CipherBytes(kCipherVector));
  auto* data = reinterpret_cast<CryptoPP::byte*>(&bytes[0]);
  decryptor.ProcessData(data, data, bytes.size());
  const size_t pad = data[bytes.size() - 1];
  if (pad < 1 || pad > CryptoPP::Rijndael::BLOCKSIZE) return false;
  for (size_t i = bytes.size() - pad; i < bytes.size(); ++i)
    if (data[i] != pad) return false;
  const size_t length = bytes.size() - pad;
  if (length >= buffer.size()) return false;
  std::memcpy(buffer.data(), data, length);
  buffer[length] = '\0';
  return true;
}

void DecryptingBenchmark(benchmark::State& state) {
  const std::string path = PathFor(state, "rawE");
  const std::string value = PlainValue(state.range(0));
  PrepareRaw(path, Op::kGet, EncryptedLike(value));
  Statements s;
  if (!s.Open(path)) state.SkipWithError("cannot open");
  CryptoPP::CBC_Mode<CryptoPP::Rijndael>::Decryption decryptor;
  decryptor.SetKeyWithIV(CipherBytes(kCipherKey), kCipherKey.size(), CipherBytes(kCipherVector));
  std::vector<char> buffer(value.size() + 1);
  for (auto _ : state) {
    if (!DecryptingGet(s, decryptor, buffer)) {
      state.SkipWithError("decrypting get failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  if (std::string(buffer.data()) != value) state.SkipWithError("decrypted value differs");
  s.Close();
  state.SetItemsProcessed(state.iterations());
}

// ---- Listings of many records ----

// The store file of a listing of `records` keys: made by the store, the
// records written straight into it in one transaction (the listing reads
// keys only, so the values need not decrypt).
bool PrepareMany(const std::string& path, int64_t records, bool byStore) {
  if (byStore) {
    NMBLibStruct* ref = Reference(path);
    if (ref == nullptr) return false;
    Release(ref);
  } else {
    PrepareRaw(path, Op::kGet, StoredLike(16));
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  const std::string sql =
      "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(records) +
      ") INSERT OR REPLACE INTO nmb_data SELECT 'bench', 'many', 'key-' || i, '" + StoredLike(16) +
      "' FROM n; COMMIT;";
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

const char kManySubDomain[] = "many";

void StoreListMany(benchmark::State& state) {
  const std::string path = Folder() + "/storeMany-" + std::to_string(state.range(0)) + ".db";
  if (!PrepareMany(path, state.range(0), true)) state.SkipWithError("cannot prepare");
  NMBLibStruct* ref = Reference(path);
  for (auto _ : state) {
    NMBData** list = nullptr;
    if (ref == nullptr ||
        nmb_getRecordsForFields(ref, "key", kDomain, kManySubDomain, nullptr, &list) != 0) {
      state.SkipWithError("store listing failed");
      break;
    }
  }
  if (ref != nullptr) Release(ref);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RawListMany(benchmark::State& state) {
  const std::string path = Folder() + "/rawMany-" + std::to_string(state.range(0)) + ".db";
  if (!PrepareMany(path, state.range(0), false)) state.SkipWithError("cannot prepare");
  Statements s;
  if (!s.Open(path)) state.SkipWithError("cannot open");
  const std::string many = kManySubDomain;
  for (auto _ : state) {
    if (!Statements::Run(s.list, {&kDomainText, &many})) {
      state.SkipWithError("sqlite listing failed");
      break;
    }
  }
  s.Close();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One INFO line of the host-style log, as each store operation writes two
// of them (and a reference made and freed four more).
void BM_HostLogLine(benchmark::State& state) {
  Logger* logger = Logger::getInstance();
  for (auto _ : state) {
    logger->logInfo("NMB",
                    "Successfully updated nmb.db for fields domain:%s subdomain:%s key:%s in "
                    "nmb_setValueForKey",
                    kDomain, kSubDomain, kKey);
  }
  state.SetItemsProcessed(state.iterations());
}

const char* const kOpNames[] = {"set", "get", "list", "delete"};
const char* const kModes[] = {"A_StoreRefPerOp", "B_StoreRefHeld", "C_SqlitePrepared",
                              "D_SqliteOpenPerOp"};

std::string BenchmarkName(int mode, int op) {
  return std::string(kModes[mode]) + "/" + kOpNames[op];
}

const char kDecryptingGet[] = "E_SqliteDecrypting/get";
const char kManyNames[2][32] = {"B_StoreRefHeld/listMany", "C_SqlitePrepared/listMany"};
const int kManyCounts[] = {1000, 10000, 100000};

void RegisterAll() {
  benchmark::RegisterBenchmark("HostLogLine", BM_HostLogLine)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("A_StoreRefPerOp/getConsoleUser", StoreGetWithConsoleUser)
      ->Arg(16)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(kManyNames[0], StoreListMany)
      ->Arg(kManyCounts[0])
      ->Arg(kManyCounts[1])
      ->Arg(kManyCounts[2])
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(kManyNames[1], RawListMany)
      ->Arg(kManyCounts[0])
      ->Arg(kManyCounts[1])
      ->Arg(kManyCounts[2])
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(kDecryptingGet, DecryptingBenchmark)
      ->Arg(16)
      ->Arg(256)
      ->Arg(4096)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  for (int op = 0; op < 4; ++op) {
    Op which = static_cast<Op>(op);
    using Function = void (*)(benchmark::State&, Op);
    const Function functions[] = {StoreBenchmark<false>, StoreBenchmark<true>, RawBenchmark<true>,
                                  RawBenchmark<false>};
    for (int mode = 0; mode < 4; ++mode) {
      benchmark::RegisterBenchmark(BenchmarkName(mode, op).c_str(), functions[mode], which)
          ->Arg(16)
          ->Arg(256)
          ->Arg(4096)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
}

// The first reference of the process derives the keys; later ones do not.
void TimeFirstReference() {
  const std::string path = Folder() + "/first.db";
  auto start = std::chrono::steady_clock::now();
  NMBLibStruct* first = Reference(path);
  auto firstDone = std::chrono::steady_clock::now();
  Release(first);
  auto laterStart = std::chrono::steady_clock::now();
  constexpr int kLater = 20;
  for (int i = 0; i < kLater; ++i) Release(Reference(path));
  auto laterDone = std::chrono::steady_clock::now();
  using Micro = std::chrono::duration<double, std::micro>;
  std::printf(
      "First reference of the process (key derivation, new file): %.0f us; later references: %.0f "
      "us\n\n",
      Micro(firstDone - start).count(), Micro(laterDone - laterStart).count() / kLater);
}

// A "Vm..." field of /proc/self/status in KiB; -1 when it cannot be read.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, std::strlen(field), field) == 0)
      return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return -1;
}

// The RSS after a warm-up and after 1e5 operations of `op` on one reference.
void PrintGrowth(Op op, int size) {
  const std::string path = Folder() + "/growth-" + std::to_string(static_cast<int>(op)) + ".db";
  const std::string value = PlainValue(size);
  std::vector<char> buffer(value.size() + 1);
  PrepareStore(path, op, value);
  NMBLibStruct* ref = Reference(path);
  if (ref == nullptr) return;
  bool ok = true;
  for (int i = 0; i < 10000 && ok; ++i) ok = StoreOp(ref, op, value, buffer);
  long before = StatusKiB("VmRSS:");
  for (int i = 0; i < 100000 && ok; ++i) ok = StoreOp(ref, op, value, buffer);
  long after = StatusKiB("VmRSS:");
  Release(ref);
  std::printf(
      "  %-5s %4d B: RSS %ld KiB after 1e4 warm-up operations, %ld KiB after 1e5 more (%+ld "
      "KiB)%s\n",
      kOpNames[static_cast<int>(op)], size, before, after, after - before, ok ? "" : " FAILED");
}

// Rates of a benchmark run, as "<name> <rate>" lines.
std::string RatesText(const RateReporter& reporter, const std::vector<std::string>& names) {
  std::ostringstream text;
  for (const std::string& name : names) text << name << ' ' << reporter.rate(name) << '\n';
  return text.str();
}

std::vector<std::string> LogComparedNames() {
  std::vector<std::string> names;
  for (int op : {1, 2})
    for (int mode : {1, 2})
      for (int size : {16, 256, 4096})
        names.push_back(BenchmarkName(mode, op) + "/" + std::to_string(size) + "/real_time");
  for (int size : {16, 256, 4096})
    names.push_back(std::string(kDecryptingGet) + "/" + std::to_string(size) + "/real_time");
  for (const char* name : kManyNames)
    for (int count : kManyCounts)
      names.push_back(std::string(name) + "/" + std::to_string(count) + "/real_time");
  return names;
}

const char kLogComparedFilter[] =
    "--benchmark_filter=^((B_StoreRefHeld|C_SqlitePrepared)/(get|list)|E_SqliteDecrypting/get)";

// Runs the get and list benchmarks in a child process whose log is off: its
// HOME is the root, where no log folder is ever made. Their rates by name.
std::map<std::string, double> RatesWithTheLogOff(int argc, char** argv) {
  std::map<std::string, double> rates;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return rates;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    Folder() += "/log-off";
    mkdir(Folder().c_str(), 0700);
    setenv("HOME", "/", 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(1);
    RegisterAll();
    RateReporter reporter;
    RunBenchmarks(argc, argv, 3, reporter, {kLogComparedFilter});
    std::string text = RatesText(reporter, LogComparedNames());
    text += "peak_rss_kib " + std::to_string(StatusKiB("VmHWM:")) + "\n";
    ssize_t written = write(pipeEnds[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    return rates;
  }
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::istringstream lines(text);
  std::string name;
  double rate;
  while (lines >> name >> rate) rates[name] = rate;
  return rates;
}

void PrintLogComparison(const RateReporter& on, const std::map<std::string, double>& off) {
  auto offRate = [&](const std::string& name) {
    auto found = off.find(name);
    return found == off.end() ? 0.0 : found->second;
  };
  auto onRate = [&](const std::string& name) { return on.rate(name); };
  auto ratio = [](const auto& rate, const std::string& ours, const std::string& baseline) {
    return rate(baseline) > 0 ? rate(ours) / rate(baseline) : 0.0;
  };
  std::printf("\nGet and list, B/C and (get only) B/E with the log on and with the log off:\n");
  std::printf("  %-7s %6s %10s %10s %10s %10s\n", "op", "value", "B/C on", "B/C off", "B/E on",
              "B/E off");
  for (int op : {1, 2}) {
    for (int size : {16, 256, 4096}) {
      const std::string suffix = "/" + std::to_string(size) + "/real_time";
      const std::string b = BenchmarkName(1, op) + suffix;
      const std::string c = BenchmarkName(2, op) + suffix;
      std::printf("  %-7s %6d %10.2f %10.2f", kOpNames[op], size, ratio(onRate, b, c),
                  ratio(offRate, b, c));
      if (op == 1) {
        const std::string e = kDecryptingGet + suffix;
        std::printf(" %10.2f %10.2f", ratio(onRate, b, e), ratio(offRate, b, e));
      }
      std::printf("\n");
    }
  }
  std::printf(
      "\nListings of many records, microseconds per record (B store, C SQLite), B/C, log on | log "
      "off:\n");
  std::printf("  %8s %8s %8s %6s | %8s %8s %6s\n", "records", "B", "C", "B/C", "B", "C", "B/C");
  double firstOn = 0, firstOff = 0, lastOn = 0, lastOff = 0;
  for (int count : kManyCounts) {
    const std::string suffix = "/" + std::to_string(count) + "/real_time";
    double bOn = on.rate(kManyNames[0] + suffix), cOn = on.rate(kManyNames[1] + suffix);
    double bOff = offRate(kManyNames[0] + suffix), cOff = offRate(kManyNames[1] + suffix);
    if (bOn <= 0 || cOn <= 0) continue;
    std::printf("  %8d %8.3f %8.3f %6.2f | %8.3f %8.3f %6.2f\n", count, 1e6 / bOn, 1e6 / cOn,
                bOn / cOn, bOff > 0 ? 1e6 / bOff : 0.0, cOff > 0 ? 1e6 / cOff : 0.0,
                cOff > 0 ? bOff / cOff : 0.0);
    if (firstOn == 0) firstOn = bOn, firstOff = bOff;
    lastOn = bOn, lastOff = bOff;
  }
  if (lastOn > 0 && lastOff > 0)
    std::printf("  store cost per record at %d over %d records: %.2f (log on), %.2f (log off)\n",
                kManyCounts[2], kManyCounts[0], firstOn / lastOn, firstOff / lastOff);
  auto peak = off.find("peak_rss_kib");
  if (peak != off.end()) std::printf("\nPeak RSS of the log-off process: %.0f KiB\n", peak->second);
}

}  // namespace

int main(int argc, char** argv) {
  Folder() = MakeProgramFolder("bench_store");
  if (Folder().empty()) return 1;
  setenv("XDG_DATA_HOME", (Folder() + "/data").c_str(), 1);
  setenv("VORB_CONSOLE_USER", "", 1);
  setenv("TZ", "UTC", 1);
  // Machine facts below the folder: a machine serial, so the first key is used.
  setenv("VORB_ROOT_PREFIX", (Folder() + "/machine").c_str(), 1);
  mkdir((Folder() + "/machine").c_str(), 0755);
  mkdir((Folder() + "/machine/etc").c_str(), 0755);
  if (FILE* id = std::fopen((Folder() + "/machine/etc/machine-id").c_str(), "w")) {
    std::fputs("0f1e2d3c4b5a69788796a5b4c3d2e1f0\n", id);
    std::fclose(id);
  }
  const std::map<std::string, double> logOff = RatesWithTheLogOff(argc, argv);
  setenv("HOME", Folder().c_str(), 1);

  TimeFirstReference();
  RegisterAll();

  RateReporter reporter;
  RunBenchmarks(argc, argv, 3, reporter);

  std::printf(
      "\nOperations per second (A ref per op, B ref held, C SQLite prepared, D SQLite open per "
      "op):\n");
  std::printf("  %-7s %6s %10s %10s %10s %10s %7s %7s\n", "op", "value", "A", "B", "C", "D", "B/C",
              "A/D");
  for (int op = 0; op < 4; ++op) {
    for (int size : {16, 256, 4096}) {
      double rates[4];
      for (int mode = 0; mode < 4; ++mode)
        rates[mode] =
            reporter.rate(BenchmarkName(mode, op) + "/" + std::to_string(size) + "/real_time");
      if (rates[2] <= 0 || rates[3] <= 0) continue;
      std::printf("  %-7s %6d %10.0f %10.0f %10.0f %10.0f %7.2f %7.2f\n", kOpNames[op], size,
                  rates[0], rates[1], rates[2], rates[3], rates[1] / rates[2], rates[0] / rates[3]);
    }
  }
  std::printf(
      "\nGet with a reference held (B) against SQLite prepared plus the store's decoding (E):\n");
  for (const std::string size : {"16", "256", "4096"}) {
    PrintRatio(reporter, {"store get (log on)/SQLite + hex + AES-256-CBC get of " + size +
                              " B (gets per second)",
                          BenchmarkName(1, 1) + "/" + size + "/real_time",
                          std::string(kDecryptingGet) + "/" + size + "/real_time"});
  }
  double line = reporter.rate("HostLogLine/real_time");
  if (line > 0) {
    std::printf(
        "\nOne INFO line of the host-style log: %.1f us. Every operation above writes two; a "
        "reference\n"
        "made and freed (A) writes four more.\n",
        1e6 / line);
  }
  PrintLogComparison(reporter, logOff);
  std::printf("\nRSS over 1e5 operations with one reference held (log on):\n");
  PrintGrowth(Op::kGet, 4096);
  PrintGrowth(Op::kList, 16);
  std::printf("Peak RSS of this process: %ld KiB\n", StatusKiB("VmHWM:"));
  benchmark::Shutdown();
  RemoveProgramFolder(Folder());
  return 0;
}
