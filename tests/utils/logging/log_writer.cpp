// A writer process for the many-writers test: registers a file target on
// <folder>/Mivra.log, says "ready", waits until the gate on descriptor 3
// closes, then writes from several threads and says "done".
//
// Usage: log_writer FOLDER PROCESS THREADS LINES FILLER BASE_MS
// Line k of the process (counted across its threads) is stamped
// BASE_MS + k * 901 s, so the 900-second segmentation check runs at nearly
// every line. Each message is "p<process> t<thread> n<line> <filler>|end".
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "utils/logging/LogTargetDefault.h"
#include "utils/logging/LoggingCore.h"

namespace {

void Log(unsigned long long timeMs, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vorb::LoggingCore::getInstance()->log("writers", vorb::INFO, "s", "d", "sd", "c", "a", "b",
                                        format, arguments, timeMs);
  va_end(arguments);
}

void WaitForGate() {
  char byte;
  while (read(3, &byte, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  std::string folder = argv[1];
  int process = std::atoi(argv[2]);
  int threads = std::atoi(argv[3]);
  int lines = std::atoi(argv[4]);
  std::string filler(static_cast<size_t>(std::atoi(argv[5])), 'x');
  unsigned long long base = std::strtoull(argv[6], nullptr, 10);

  vorb::LogTargetDefault target("writers");
  if (!target.setLogFile("Mivra.log", folder.c_str())) return 3;
  if (!vorb::LoggingCore::getInstance()->registerTarget(&target)) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  WaitForGate();

  std::atomic<unsigned long long> stamp{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int n = 0; n < lines; ++n) {
        unsigned long long k = stamp.fetch_add(1);
        Log(base + k * 901000ULL, "p%d t%d n%d %s|end", process, t, n, filler.c_str());
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  vorb::LoggingCore::getInstance()->unregisterTarget(&target);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
