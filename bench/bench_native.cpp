// Starting a program and waiting for its exit code through
// utilCreateProcessWithReturnCode against posix_spawn and waitpid used
// directly with the same set-up: /dev/null as standard input, output and
// error, the program's folder as working folder, descriptors from 3 closed,
// the default signal dispositions and an empty signal mask. The program is
// /bin/true, which exits at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/RateReporter.h"
#include "tests/support/TestEnv.h"
#include "utils/native/ProcessLaunch.h"

extern char** environ;

namespace {

const std::string kProgram = "/bin/true";
const std::vector<std::string> kArguments = {"--first", "second argument"};

void BM_UtilCreateProcessWithReturnCode(benchmark::State& state) {
  for (auto _ : state) {
    unsigned long status = 0;
    unsigned long exitCode = 1;
    bool ok = utilCreateProcessWithReturnCode(kProgram, kArguments, status, true, exitCode);
    if (!ok || exitCode != 0) state.SkipWithError("the program did not run");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UtilCreateProcessWithReturnCode)->UseRealTime();

void BM_PosixSpawnAndWaitpid(benchmark::State& state) {
  std::vector<char*> argv = {const_cast<char*>(kProgram.c_str())};
  for (const std::string& argument : kArguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, "/bin");
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, kProgram.c_str(), &actions, &attributes, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("the program did not run");
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosixSpawnAndWaitpid)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  RateReporter reporter;
  RunBenchmarks(argc, argv, 5, reporter);
  std::printf("\n");
  PrintRatio(reporter,
             {"utilCreateProcessWithReturnCode/posix_spawn + waitpid (programs run per second)",
              "BM_UtilCreateProcessWithReturnCode/real_time", "BM_PosixSpawnAndWaitpid/real_time"});
  benchmark::Shutdown();
  vorbtest::CleanUpIsolation();
  return 0;
}
