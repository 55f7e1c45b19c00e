// Test helper standing in for a command-line tool. Driven by environment
// variables; each may also be given for one sub-command as NAME_<first
// argument> (say ARGS_RECORDER_STATUS_attach), which wins over NAME:
//   ARGS_RECORDER_FILE    writes its arguments (after argv[0]), one per line,
//                         to this file (replaced);
//   ARGS_RECORDER_FOLDER  writes its working folder to this file;
//   ARGS_RECORDER_PID     writes its process ID to this file (once it has
//                         written everything else it was asked to);
//   ARGS_RECORDER_OUTPUT  copies this file's bytes to standard output;
//   ARGS_RECORDER_ERRORS  copies this file's bytes to standard error;
//   ARGS_RECORDER_HANG    when set, then waits until it is killed;
//   ARGS_RECORDER_SIGNAL  then ends by this signal number;
//   ARGS_RECORDER_STATUS  else exits with this status (0 when unset).
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string firstArgument;

// The variable for this sub-command, else the general one, else null.
const char* Setting(const std::string& name) {
  bool plain = !firstArgument.empty();
  for (char c : firstArgument)
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (plain) {
    if (const char* value = std::getenv((name + "_" + firstArgument).c_str())) return value;
  }
  return std::getenv(name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) firstArgument = argv[1];
  if (const char* file = Setting("ARGS_RECORDER_FILE")) {
    std::ofstream out(file, std::ios::trunc | std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  if (const char* file = Setting("ARGS_RECORDER_FOLDER")) {
    char folder[4096];
    std::ofstream out(file, std::ios::trunc | std::ios::binary);
    if (getcwd(folder, sizeof folder) != nullptr) out << folder;
  }
  if (const char* output = Setting("ARGS_RECORDER_OUTPUT")) {
    std::ifstream in(output, std::ios::binary);
    std::cout << in.rdbuf();
    std::cout.flush();
  }
  if (const char* errors = Setting("ARGS_RECORDER_ERRORS")) {
    std::ifstream in(errors, std::ios::binary);
    std::cerr << in.rdbuf();
    std::cerr.flush();
  }
  if (const char* file = Setting("ARGS_RECORDER_PID")) {
    // Written whole under another name first, so a reader never sees a part.
    std::string partial = std::string(file) + ".partial";
    {
      std::ofstream out(partial, std::ios::trunc | std::ios::binary);
      out << getpid();
    }
    std::rename(partial.c_str(), file);
  }
  if (Setting("ARGS_RECORDER_HANG") != nullptr) {
    for (;;) pause();
  }
  if (const char* number = Setting("ARGS_RECORDER_SIGNAL")) {
    const int signalNumber = std::atoi(number);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
  }
  const char* status = Setting("ARGS_RECORDER_STATUS");
  return status != nullptr ? std::atoi(status) : 0;
}
