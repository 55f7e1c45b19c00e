// The store's value cipher against Crypto++ used directly for the same work:
// AES-256-CBC with PKCS #7 padding of a short value, uppercase hex, and back.
#include <benchmark/benchmark.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>

#include <cstdio>
#include <map>
#include <string>

#include "prefstore/crypt/CryptEngine.h"
#include "prefstore/crypt/StoreSettings.h"

namespace {

const std::string kKey(32, '\x5A');
const std::string kValue = "proxy-password";

void BM_EngineEncryptDecrypt(benchmark::State& state) {
  CryptEngine engine(CE_ENCRYPTION_AES, kKey);
  engine.initialize(CE_ENCRYPTION_AES, kKey);
  std::string stored, back;
  for (auto _ : state) {
    engine.encrypt(kValue, stored);
    engine.decrypt(stored, back);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_EngineEncryptDecrypt);

void BM_CryptoppEncryptDecrypt(benchmark::State& state) {
  const std::string iv = prefstore::GetStoreSettings().initialisationVector;
  const auto* key = reinterpret_cast<const CryptoPP::byte*>(kKey.data());
  const auto* vector = reinterpret_cast<const CryptoPP::byte*>(iv.data());
  CryptoPP::CBC_Mode<CryptoPP::Rijndael>::Encryption encryptor;
  CryptoPP::CBC_Mode<CryptoPP::Rijndael>::Decryption decryptor;
  for (auto _ : state) {
    std::string stored, back;
    encryptor.SetKeyWithIV(key, kKey.size(), vector, iv.size());
    CryptoPP::StringSource(
        kValue, true,
        new CryptoPP::StreamTransformationFilter(
            encryptor, new CryptoPP::HexEncoder(new CryptoPP::StringSink(stored), true)));
    decryptor.SetKeyWithIV(key, kKey.size(), vector, iv.size());
    CryptoPP::StringSource(stored, true,
                           new CryptoPP::HexDecoder(new CryptoPP::StreamTransformationFilter(
                               decryptor, new CryptoPP::StringSink(back))));
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_CryptoppEncryptDecrypt);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double engine = reporter.times["BM_EngineEncryptDecrypt"];
  double baseline = reporter.times["BM_CryptoppEncryptDecrypt"];
  if (engine > 0 && baseline > 0)
    std::printf("ratio engine/crypto++ encrypt+decrypt: %.2f\n", engine / baseline);
  benchmark::Shutdown();
  return 0;
}
