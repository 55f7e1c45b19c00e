#pragma once
// ProcessTable: the kernel's records of running processes, read from /proc.
//
// A process's name is the kernel's short command name (at most 15 bytes, as
// /proc/<pid>/stat gives it between its first "(" and last ")"), its user
// the real user id. Its arguments are those it was started with, from
// /proc/<pid>/cmdline: never its environment. A process may end while it is
// read; it then counts as not found.
//
// Stateless; thread-safe.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessRecord {
  pid_t pid = 0;
  pid_t parent = 0;
  uid_t uid = 0;
  std::string name;
};

// The record of one process, or nothing when there is no such process or it
// cannot be read.
std::optional<ProcessRecord> ReadProcessRecord(pid_t pid);

// The records of every process that could be read, in the order /proc lists
// them; nothing when /proc cannot be read.
std::optional<std::vector<ProcessRecord>> ReadProcessTable();

// The argument area of a process: argv[0] and every argument, each ended by
// a NUL byte; nothing when it cannot be read.
std::optional<std::string> ReadProcessArguments(pid_t pid);

}  // namespace platform
