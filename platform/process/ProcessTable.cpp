#include "platform/process/ProcessTable.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/files/FolderListing.h"

namespace platform {
namespace {

std::string ProcFile(pid_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

// Reads up to end of file rather than by size, because /proc files report a size of 0.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return content;
}

// The real user id from the "Uid:" line of /proc/<pid>/status.
std::optional<uid_t> RealUid(pid_t pid) {
  std::ifstream in(ProcFile(pid, "status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 4, "Uid:") != 0) continue;
    // The line holds several ids, the real one first, so one extraction is enough.
    std::istringstream fields(line.substr(4));
    unsigned long uid = 0;
    if (fields >> uid) return static_cast<uid_t>(uid);
    return std::nullopt;
  }
  return std::nullopt;
}

bool IsPidName(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

}  // namespace

std::optional<ProcessRecord> ReadProcessRecord(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::optional<std::string> stat = ReadWhole(ProcFile(pid, "stat"));
  if (!stat) return std::nullopt;
  // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks and ")".
  size_t open = stat->find('(');
  // The last ")" ends the name: "12 (a) b) S 1" gives the name "a) b", state "S" and parent 1.
  size_t close = stat->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::istringstream rest(stat->substr(close + 1));
  std::string state;
  long parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  // This opens a second file; if the process ended in between, the whole record is dropped rather
  // than returned half filled.
  std::optional<uid_t> uid = RealUid(pid);
  if (!uid) return std::nullopt;
  ProcessRecord record;
  record.pid = pid;
  record.parent = static_cast<pid_t>(parent);
  record.uid = *uid;
  record.name = stat->substr(open + 1, close - open - 1);
  return record;
}

std::optional<std::vector<ProcessRecord>> ReadProcessTable() {
  std::vector<std::string> names;
  if (ListFolderNames("/proc", NameOrder::kAsStored, names) != 0) return std::nullopt;
  std::vector<pid_t> pids;
  for (const std::string& name : names) {
    if (IsPidName(name.c_str())) pids.push_back(static_cast<pid_t>(std::atol(name.c_str())));
  }
  std::vector<ProcessRecord> records;
  records.reserve(pids.size());
  for (pid_t pid : pids) {
    // Processes that ended since the listing are skipped, so there may be fewer records than pids.
    if (std::optional<ProcessRecord> record = ReadProcessRecord(pid)) records.push_back(*record);
  }
  return records;
}

std::optional<std::string> ReadProcessArguments(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  // A process without arguments, such as a kernel thread, gives an empty string, not nothing.
  return ReadWhole(ProcFile(pid, "cmdline"));
}

}  // namespace platform
