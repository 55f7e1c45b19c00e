// The string utilities' codecs against the libraries' own, in the same run:
// base64 of 1 KiB and 1 MiB both ways against Crypto++'s Base64Encoder and
// Base64Decoder (no line breaks), and URL percent-coding of 1 KiB of mixed
// UTF-8 text both ways against curl_easy_escape and curl_easy_unescape.
// Prints bytes per second of each and the ratios.
#include <benchmark/benchmark.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "bench/RateReporter.h"
#include "utils/strings/StringUtils.h"

namespace {

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return bytes;
}

std::string MixedText(size_t size) {
  const std::string piece = "user name=J\xC3\xB6rg & co/path?x=1#f \xF0\x9F\x98\x80 plain-text_42.";
  std::string text;
  while (text.size() + piece.size() <= size) text += piece;
  while (text.size() < size) text += 'a';
  return text;
}

void BM_StringUtilsBase64(benchmark::State& state) {
  const std::string bytes = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text, back;
    StringUtils::EncodeDataInBase64(bytes.data(), static_cast<int>(bytes.size()), text, nullptr);
    StringUtils::DecodeBase64Data(text.data(), static_cast<int>(text.size()), back, nullptr);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CryptoppBase64(benchmark::State& state) {
  const std::string bytes = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text, back;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    CryptoPP::StringSource(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(back)));
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StringUtilsURLCoding(benchmark::State& state) {
  const std::string text = MixedText(1024);
  for (auto _ : state) {
    std::string coded = text;
    StringUtils::GetURLEncodedString(coded);
    StringUtils::GetURLDecodedString(coded);
    benchmark::DoNotOptimize(coded);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}

void BM_CurlURLCoding(benchmark::State& state) {
  const std::string text = MixedText(1024);
  CURL* easy = curl_easy_init();
  for (auto _ : state) {
    char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
    int length = 0;
    char* back = curl_easy_unescape(easy, escaped, 0, &length);
    std::string coded(back, static_cast<size_t>(length));
    curl_free(back);
    curl_free(escaped);
    benchmark::DoNotOptimize(coded);
  }
  curl_easy_cleanup(easy);
  state.SetItemsProcessed(state.iterations() * 1024);
}

BENCHMARK(BM_StringUtilsBase64)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_CryptoppBase64)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_StringUtilsURLCoding);
BENCHMARK(BM_CurlURLCoding);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RateReporter reporter;
  RunBenchmarks(argc, argv, 5, reporter);
  std::printf("\n");
  for (const std::string size : {"1024", "1048576"}) {
    PrintRatio(reporter,
               {"StringUtils/Crypto++ base64 round trip of " + size + " bytes (bytes per second)",
                "BM_StringUtilsBase64/" + size, "BM_CryptoppBase64/" + size});
  }
  PrintRatio(reporter,
             {"StringUtils/libcurl URL coding round trip of 1024 bytes (bytes per second)",
              "BM_StringUtilsURLCoding", "BM_CurlURLCoding"});
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
