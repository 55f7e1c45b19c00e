// Lines per second through the host-style Logger and through a bare file
// target, against spdlog's thread-safe basic file sink flushed after every
// line, with lines of the same length and layout, on 1 and 4 threads. Prints
// each of ours as a ratio to spdlog at the same thread count (medians of
// interleaved repetitions).
//
// The fair baseline is spdlog with the locking the host-style log must do
// around each line: an in-process mutex (a semaphore object serves one
// thread at a time), then a per-user semaphore set like the Logger's flag,
// then a semaphore set keyed on its file like the file target's lock, taken
// in that order and given back after the line is flushed. The Logger is
// compared with it on 1 and 4 threads of one process and with 1, 4 and 16
// writer processes of one thread each, all writing at once. Each process
// prints its peak RSS.
//
// Everything is written below a temporary HOME that is removed at the end.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/ProgramFolder.h"
#include "bench/RateReporter.h"
#include "utils/locks/BinaryLock.h"
#include "utils/locks/ZVNBinarySemaphore.h"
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

// ---- spdlog with the host-style log's locking ----

std::shared_ptr<spdlog::logger> fairLogger;
std::mutex fairMutex;
// The per-user set (keyed like the Logger's flag, on a folder of its own)
// and the file's set (keyed like the file target's lock).
ZVNBinarySemaphore fairFlag;
vorb::BinaryLock fairFileLock;

// A semaphore id for the fair baseline's per-user set that the Logger's flag never uses.
constexpr int kFairFlagId = 0x7FFFFF9A;
constexpr int kFileLockId = 11;

void FairLine() {
  std::lock_guard<std::mutex> guard(fairMutex);
  if (!fairFlag.tryWait()) return;
  if (fairFileLock.wait()) {
    fairLogger->info("{}", kMessage);
    fairFileLock.release();
  }
  fairFlag.release();
}

void BM_SpdlogFair(benchmark::State& state) {
  StartEmpty(state, Folder() + "/Fair.log");
  for (auto _ : state) FairLine();
  state.SetItemsProcessed(state.iterations());
}

// ---- Writer processes ----

constexpr int kLinesPerProcess = 5000;

// `processes` children of one thread each write kLinesPerProcess lines at
// once through `line`, released together; the time from the release to the
// last child's end.
template <class Line>
double TimeProcesses(int processes, Line line) {
  int gate[2];
  if (pipe(gate) != 0) return 0;
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      for (int i = 0; i < kLinesPerProcess; ++i) line();
      _exit(0);
    }
    if (child > 0) children.push_back(child);
  }
  close(gate[0]);
  auto start = std::chrono::steady_clock::now();
  close(gate[1]);
  for (pid_t child : children) waitpid(child, nullptr, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HostLoggerProcesses(benchmark::State& state) {
  Logger* logger = Logger::getInstance();
  StartEmpty(state, Folder() + "/Library/Logs/Skyloft/SLF/Mivra.log");
  for (auto _ : state)
    state.SetIterationTime(TimeProcesses(static_cast<int>(state.range(0)),
                                         [logger] { logger->logInfo("NMB", "%s", kMessage); }));
  state.SetItemsProcessed(state.iterations() * state.range(0) * kLinesPerProcess);
}

void BM_SpdlogFairProcesses(benchmark::State& state) {
  StartEmpty(state, Folder() + "/Fair.log");
  for (auto _ : state)
    state.SetIterationTime(TimeProcesses(static_cast<int>(state.range(0)), FairLine));
  state.SetItemsProcessed(state.iterations() * state.range(0) * kLinesPerProcess);
}

BENCHMARK(BM_HostLogger)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LogTargetDefault)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Spdlog)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SpdlogFair)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_HostLoggerProcesses)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SpdlogFairProcesses)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Iterations(3);

// A "Vm..." field of /proc/self/status in KiB; -1 when it cannot be read.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string text;
  while (std::getline(status, text))
    if (text.compare(0, std::strlen(field), field) == 0)
      return std::atol(text.c_str() + std::strlen(field) + 1);
  return -1;
}

// The RSS of this process before and after 1e5 more lines through the Logger.
void PrintGrowth() {
  Logger* logger = Logger::getInstance();
  for (int i = 0; i < 10000; ++i) logger->logInfo("NMB", "%s", kMessage);
  long before = StatusKiB("VmRSS:");
  for (int i = 0; i < 100000; ++i) logger->logInfo("NMB", "%s", kMessage);
  long after = StatusKiB("VmRSS:");
  std::printf(
      "\nRSS: %ld KiB after 1e4 lines, %ld KiB after 1e5 more (%+ld KiB); peak RSS %ld KiB\n",
      before, after, after - before, StatusKiB("VmHWM:"));
}

}  // namespace

int main(int argc, char** argv) {
  Folder() = MakeProgramFolder("bench_logging");
  if (Folder().empty()) return 1;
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
  fairLogger = spdlog::basic_logger_mt("fair", Folder() + "/Fair.log", true);
  fairLogger->set_pattern("%m/%d/%y %H:%M:%S:%e | [%^%l%$] |  | RNQ | NMB | NMB |  |  | %t | %v");
  fairLogger->flush_on(spdlog::level::trace);
  mkdir((Folder() + "/fair").c_str(), 0700);
  fairFlag.create((Folder() + "/fair").c_str(), kFairFlagId);
  fairFileLock.create(Folder() + "/Fair.log", kFileLockId);

  RateReporter reporter;
  RunBenchmarks(argc, argv, 5, reporter);

  std::printf("\nRatios to spdlog (basic_file_sink_mt, flush every line), lines per second:\n");
  for (const char* threads : {"threads:1", "threads:4"}) {
    auto rate = [&](const char* name) {
      return reporter.rate(std::string(name) + "/real_time/" + threads);
    };
    double baseline = rate("BM_Spdlog");
    double fair = rate("BM_SpdlogFair");
    if (baseline <= 0) continue;
    std::printf("  %-9s Logger/fair %.2fx   Logger/spdlog %.2fx   LogTargetDefault/spdlog %.2fx\n",
                threads, fair > 0 ? rate("BM_HostLogger") / fair : 0.0,
                rate("BM_HostLogger") / baseline, rate("BM_LogTargetDefault") / baseline);
  }
  std::printf("Writer processes of one thread each, all at once (Logger/fair):\n");
  for (int processes : {1, 4, 16}) {
    auto rate = [&](const char* name) {
      return reporter.rate(std::string(name) + "/" + std::to_string(processes) +
                           "/iterations:3/manual_time");
    };
    double fair = rate("BM_SpdlogFairProcesses");
    if (fair <= 0) continue;
    std::printf("  processes:%-2d Logger/fair %.2fx   (%.0f and %.0f lines/s)\n", processes,
                rate("BM_HostLoggerProcesses") / fair, rate("BM_HostLoggerProcesses"), fair);
  }
  PrintGrowth();

  vorb::LoggingCore::getInstance()->unregisterTarget(&target);
  fairFileLock.finalize();
  fairFlag.finalize();
  fairLogger.reset();
  spdLogger.reset();
  spdlog::shutdown();
  benchmark::Shutdown();
  RemoveProgramFolder(Folder());
  return 0;
}
