// A writer process for the many-writers test of the host-style log: with HOME
// set to FOLDER, switches the Logger on at INFO, says "ready", waits until the
// gate on descriptor 3 closes, then logs from several threads and says "done".
//
// Usage: host_log_writer FOLDER PROCESS THREADS LINES FILLER
// Each message is "p<process> t<thread> n<line> tid<kernel thread id> <filler>|end".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "utils/logging/Logger.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  setenv("HOME", argv[1], 1);
  int process = std::atoi(argv[2]);
  int threads = std::atoi(argv[3]);
  int lines = std::atoi(argv[4]);
  std::string filler(static_cast<size_t>(std::atoi(argv[5])), 'x');

  Logger* logger = Logger::getInstance();
  logger->setLogLevel(LOGGER_INFO, nullptr, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  char byte;
  while (read(3, &byte, 1) > 0) {
  }

  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const long tid = static_cast<long>(gettid());
      for (int n = 0; n < lines; ++n)
        logger->logInfo("NMB", "p%d t%d n%d tid%ld %s|end", process, t, n, tid, filler.c_str());
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
