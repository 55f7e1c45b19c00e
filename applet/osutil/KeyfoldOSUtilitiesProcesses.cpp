// KeyfoldOSUtilities: starting programs and reading the process table.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "applet/osutil/KeyfoldOSUtilities.h"
#include "platform/process/ProcessTable.h"
#include "utils/native/ProcessLaunch.h"

namespace {

constexpr bool kQuiet = true;

// A process ID as the kernel's type; nothing for one that no process can have.
bool ToPid(unsigned long value, pid_t& pid) {
  if (value == 0 || value > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
    return false;
  pid = static_cast<pid_t>(value);
  return true;
}

}  // namespace

bool KeyfoldOSUtilities::utilCreateProcess(const std::string& path,
                                           const std::vector<std::string>& args, bool foreground) {
  return utilStartProcess(path, args, foreground, true, nullptr, kQuiet);
}

bool KeyfoldOSUtilities::utilCreateProcess(const std::string& path,
                                           const std::vector<std::string>& args, bool foreground,
                                           void* (*callback)(void*)) {
  return utilStartProcess(path, args, foreground, true, callback, kQuiet);
}

bool KeyfoldOSUtilities::utilCreateProcess(const std::string& path,
                                           const std::vector<std::string>& args, bool foreground,
                                           bool newInstance, void* (*callback)(void*)) {
  return utilStartProcess(path, args, foreground, newInstance, callback, kQuiet);
}

unsigned long KeyfoldOSUtilities::utilGetParentProcessId(unsigned long pid) {
  pid_t process = 0;
  if (!ToPid(pid, process)) return 0;
  std::optional<platform::ProcessRecord> record = platform::ReadProcessRecord(process);
  // A process whose recorded parent is 0 gives the same answer as one that cannot be read.
  return record ? static_cast<unsigned long>(record->parent) : 0;
}

std::string KeyfoldOSUtilities::utilGetProcessCommandLine(unsigned long pid) {
  pid_t process = 0;
  if (!ToPid(pid, process)) return "";
  std::optional<std::string> area = platform::ReadProcessArguments(process);
  if (!area) return "";
  std::string line = *area;
  // Only the final terminator is dropped, and before the replacement, so no blank trails: "ls",
  // NUL, "-l", NUL becomes "ls -l". An argument that itself holds a blank can no longer be told
  // from two arguments.
  if (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line)
    if (c == '\0') c = ' ';
  return line;
}

int KeyfoldOSUtilities::utilGetAllProcessList(kinfo_proc** list, unsigned long* count) {
  // A list pointer that is already set is refused because overwriting it would lose the caller's
  // buffer.
  if (list == nullptr || count == nullptr || *list != nullptr) return -1;
  *count = 0;
  std::optional<std::vector<platform::ProcessRecord>> table = platform::ReadProcessTable();
  // An empty table counts as unreadable. *list needs no reset on this path, since the check above
  // let only a null one through.
  if (!table || table->empty()) return 1;
  auto* records = static_cast<kinfo_proc*>(std::malloc(table->size() * sizeof(kinfo_proc)));
  if (records == nullptr) return 1;
  std::memset(records, 0, table->size() * sizeof(kinfo_proc));
  for (size_t i = 0; i < table->size(); ++i) {
    const platform::ProcessRecord& from = (*table)[i];
    records[i].pid = from.pid;
    records[i].parent = from.parent;
    records[i].uid = from.uid;
    // Copies at most 16 of the 17 bytes. strncpy adds no NUL when the name fills that space, so
    // the terminator comes from the memset above.
    std::strncpy(records[i].name, from.name.c_str(), sizeof records[i].name - 1);
  }
  *list = records;
  *count = table->size();
  return 0;
}
