// Dispatch through the loaded library's processMessage, for a message name
// that no handler takes (validation, the message copy, the look-ups and the
// DEBUG line to the host's log callback, which here does nothing):
//   BM_Dispatch/1/0    one host thread, 1M messages
//   BM_Dispatch/16/0   16 host threads, 1M messages each, all at once
//   BM_Dispatch/16/1   the same, with one more thread calling finalize and
//                      initialize over and over beside them
// The library is loaded with dlopen and driven only through its exports, as a
// host drives it. The time of one run is the wall time from the release of the
// threads to the end of the last one. Prints the seconds of each case and the
// ratio of the 16-thread cases to one thread alone (1.0 when the threads never
// wait for each other and each has a core of its own).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/RateReporter.h"
#include "host/TestHost.h"
#include "qltsignin/HostInterface.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr int64_t kMessagesPerThread = 1000000;

InitializeFnPtr initializeEntry = nullptr;
ProcessMessageFnPtr processMessageEntry = nullptr;
FinalizeFnPtr finalizeEntry = nullptr;
std::string startup;

int QuietLog(int, const char*, const char*, const char*, const char*, const char*, ...) {
  return 0;
}

const char* NoReply(MessageStruct*, ReleaseFnPtr* release) {
  if (release != nullptr) *release = nullptr;
  return nullptr;
}

InitializationStructure Callbacks() {
  InitializationStructure init{};
  init.sendMessageFnPtr = NoReply;
  init.logMessageFnPtr = QuietLog;
  return init;
}

// Sends kMessagesPerThread messages named "NoSuchCommand"; counts the replies
// that are not "".
void SendUnknownMessages(std::atomic<int64_t>& wrong) {
  MessageStruct message{};
  message.version = 2;
  message.targetType = "Applet";
  message.targetID = "com.zorvan.QLTSignIn";
  message.targetVersion = "9.0.1.57";
  message.targetInstanceID = "QLTSignIn-1";
  message.sourceID = "com.zorvan.TestCaller";
  message.sourceVersion = "1.0";
  message.sourceInstanceID = "caller-1";
  message.message = "NoSuchCommand";
  message.xmlData = "";
  message.requestID = "";
  message.enableLog = 1;
  int64_t answered = 0;
  for (int64_t i = 0; i < kMessagesPerThread; ++i) {
    ReleaseFnPtr release = nullptr;
    const char* reply = processMessageEntry(&message, &release);
    if (reply == nullptr || reply[0] != '\0' || release != nullptr) ++answered;
  }
  wrong.fetch_add(answered);
}

void BM_Dispatch(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool churn = state.range(1) != 0;
  const InitializationStructure init = Callbacks();
  for (auto _ : state) {
    std::atomic<int64_t> wrong{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> running{threads};
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
      senders.emplace_back([&] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        SendUnknownMessages(wrong);
        running.fetch_sub(1);
      });
    }
    std::thread churner;
    std::atomic<int64_t> restarts{0};
    if (churn) {
      churner = std::thread([&] {
        while (!go.load()) std::this_thread::yield();
        while (running.load() > 0) {
          if (finalizeEntry("") != 1 || initializeEntry(startup.c_str(), &init) != 1)
            wrong.fetch_add(1);
          restarts.fetch_add(1);
        }
      });
    }
    while (ready.load() < threads) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread& sender : senders) sender.join();
    const auto end = std::chrono::steady_clock::now();
    if (churner.joinable()) churner.join();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (wrong.load() != 0) state.SkipWithError("a call did not answer as expected");
    state.counters["restarts"] = static_cast<double>(restarts.load());
  }
  state.SetItemsProcessed(state.iterations() * threads * kMessagesPerThread);
}

BENCHMARK(BM_Dispatch)->Args({1, 0})->Args({16, 0})->Args({16, 1})->Iterations(1)->UseManualTime();

// Loads the library, runs the benchmarks and prints the figures; 1 when the
// library cannot be driven.
int LoadAndRun(int argc, char** argv) {
  void* library = dlopen(QLTSIGNIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "the library did not load: %s\n", dlerror());
    return 1;
  }
  initializeEntry = reinterpret_cast<InitializeFnPtr>(dlsym(library, "initialize"));
  processMessageEntry = reinterpret_cast<ProcessMessageFnPtr>(dlsym(library, "processMessage"));
  finalizeEntry = reinterpret_cast<FinalizeFnPtr>(dlsym(library, "finalize"));
  startup = vorbhost::BuildStartupDocument(vorbhost::StartupArguments());
  const InitializationStructure init = Callbacks();
  if (initializeEntry == nullptr || processMessageEntry == nullptr || finalizeEntry == nullptr ||
      initializeEntry(startup.c_str(), &init) != 1) {
    std::fprintf(stderr, "the library's entry points are missing or initialize failed\n");
    return 1;
  }

  RateReporter reporter;
  RunBenchmarks(argc, argv, 3, reporter);

  auto seconds = [&](const char* name, int threads) {
    double rate = reporter.rate(std::string("BM_Dispatch/") + name + "/iterations:1/manual_time");
    return rate > 0 ? threads * static_cast<double>(kMessagesPerThread) / rate : 0.0;
  };
  double alone = seconds("1/0", 1);
  double sixteen = seconds("16/0", 16);
  double churned = seconds("16/1", 16);
  std::printf("\nUnknown messages through processMessage, 1M per thread (seconds):\n");
  std::printf("  1 thread %.3f   16 threads %.3f   16 threads beside finalize/initialize %.3f\n",
              alone, sixteen, churned);
  if (alone > 0) {
    std::printf(
        "  ratio to one thread alone: 16 threads %.2fx   beside finalize/initialize %.2fx\n",
        sixteen / alone, churned / alone);
  }
  finalizeEntry("");
  benchmark::Shutdown();
  dlclose(library);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  int status = LoadAndRun(argc, argv);
  vorbtest::CleanUpIsolation();
  return status;
}
