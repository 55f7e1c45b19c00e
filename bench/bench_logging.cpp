// Lines per second through the host-style Logger and through a bare file
// target, against spdlog's thread-safe basic file sink flushed after every
// line, with lines of the same length and layout, on 1 and 4 threads. Prints
// each of ours as a ratio to spdlog at the same thread count (medians of
// interleaved repetitions).
//
// Everything is written below a temporary HOME that is removed at the end.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/RateReporter.h"
#include "utils/logging/LogTargetDefault.h"
#include "utils/logging/Logger.h"
#include "utils/logging/LoggingCore.h"

namespace {

// The message of every line; the rest of the line is what each logger adds.
const char kMessage[] = "Record 1234 stored for domain example.org in 0.25 ms";

std::string& Folder() {
  static std::string folder;
  return folder;
}

vorb::LogTargetDefault* bareTarget = nullptr;
std::shared_ptr<spdlog::logger> spdLogger;

// Every run starts on an empty file (all three write in append mode), before
// any of its threads writes.
void StartEmpty(const benchmark::State& state, const std::string& path) {
  if (state.thread_index() == 0 && truncate(path.c_str(), 0) != 0) std::perror(path.c_str());
}

void BM_HostLogger(benchmark::State& state) {
  Logger* logger = Logger::getInstance();
  StartEmpty(state, Folder() + "/Library/Logs/Skyloft/SLF/Mivra.log");
  for (auto _ : state) logger->logInfo("NMB", "%s", kMessage);
  state.SetItemsProcessed(state.iterations());
}

void BM_LogTargetDefault(benchmark::State& state) {
  StartEmpty(state, Folder() + "/Bare.log");
  for (auto _ : state)
    bareTarget->writeLog(vorb::INFO, "", "RNQ", "NMB", "NMB", "", "", kMessage, nullptr, 0);
  state.SetItemsProcessed(state.iterations());
}

void BM_Spdlog(benchmark::State& state) {
  StartEmpty(state, Folder() + "/Spdlog.log");
  for (auto _ : state) spdLogger->info("{}", kMessage);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HostLogger)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LogTargetDefault)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Spdlog)->Threads(1)->Threads(4)->UseRealTime();

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/bench_logging-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  Folder() = pattern;
  setenv("HOME", Folder().c_str(), 1);
  setenv("VORB_CONSOLE_USER", "", 1);
  setenv("TZ", "UTC", 1);

  Logger::getInstance()->setLogLevel(LOGGER_INFO, "NMB", nullptr);
  vorb::LogTargetDefault target("bench");
  target.setLogFile("Bare.log", Folder().c_str());
  vorb::LoggingCore::getInstance()->registerTarget(&target);
  bareTarget = &target;
  // The same fields as our line: time with milliseconds, level, six texts,
  // the thread id, the message.
  spdLogger = spdlog::basic_logger_mt("bench", Folder() + "/Spdlog.log", true);
  spdLogger->set_pattern("%m/%d/%y %H:%M:%S:%e | [%^%l%$] |  | RNQ | NMB | NMB |  |  | %t | %v");
  spdLogger->flush_on(spdlog::level::trace);

  std::vector<char*> arguments = ArgumentsWithRepetitions(argc, argv, 5);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nRatios to spdlog (basic_file_sink_mt, flush every line), lines per second:\n");
  for (const char* threads : {"threads:1", "threads:4"}) {
    auto rate = [&](const char* name) {
      return reporter.rate(std::string(name) + "/real_time/" + threads);
    };
    double baseline = rate("BM_Spdlog");
    if (baseline <= 0) continue;
    std::printf("  %-9s Logger %.2fx   LogTargetDefault %.2fx\n", threads,
                rate("BM_HostLogger") / baseline, rate("BM_LogTargetDefault") / baseline);
  }

  vorb::LoggingCore::getInstance()->unregisterTarget(&target);
  spdLogger.reset();
  spdlog::shutdown();
  benchmark::Shutdown();
  nftw(Folder().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
