#include "tests/utils/native/NativeTestSupport.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "utils/logging/Logger.h"

namespace nativetest {
namespace {

std::string LogFilePath() { return vorbtest::TestHome() + "/Library/Logs/Skyloft/SLF/Mivra.log"; }

// Splits "a | b | c" at its first `fields` - 1 separators.
std::vector<std::string> SplitFields(const std::string& line, size_t fields) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The last part takes the rest of the line, so a separator inside the message survives: "a | b |
  // c" with 2 fields gives "a" and "b | c". A line with too few separators gives fewer parts.
  while (parts.size() + 1 < fields) {
    size_t separator = line.find(" | ", start);
    if (separator == std::string::npos) break;
    parts.push_back(line.substr(start, separator - start));
    start = separator + 3;
  }
  parts.push_back(line.substr(start));
  return parts;
}

}  // namespace

LogCapture::LogCapture() {
  // The level is set before the size is taken, so a line logged by this call counts as old.
  Logger::getInstance()->setLogLevel(LOGGER_TRACE, "NativeTest", nullptr);
  start_ = vorbtest::ReadFile(LogFilePath()).size();
}

std::vector<LogLine> LogCapture::Lines() const {
  std::string content = vorbtest::ReadFile(LogFilePath());
  std::vector<LogLine> lines;
  // Nothing new was written, or the file is shorter than before; substr would throw for a start
  // beyond the end.
  if (content.size() <= start_) return lines;
  std::istringstream in(content.substr(start_));
  std::string text;
  while (std::getline(in, text)) {
    // date and time | [LEVEL] | session | domain | sub-domain | component | a | b | thread |
    // message
    std::vector<std::string> fields = SplitFields(text, 10);
    // Lines without all ten fields, such as the later lines of a message with line breaks, are
    // dropped. The size test keeps the subtraction below from wrapping around.
    if (fields.size() != 10 || fields[1].size() < 2) continue;
    // Removes the brackets around the level: "[INFO]" has 6 characters, so 4 are taken from
    // position 1.
    lines.push_back({fields[1].substr(1, fields[1].size() - 2), fields[5], fields[9]});
  }
  return lines;
}

std::vector<std::string> LogCapture::NativeLines() const {
  std::vector<std::string> lines;
  for (const LogLine& line : Lines())
    if (line.component == "Native-Utils") lines.push_back(line.level + " " + line.message);
  return lines;
}

long OwnerOf(const std::string& path) {
  struct stat info;
  // lstat describes a link itself and not its target, which the ownership tests rely on.
  return lstat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_uid) : -1;
}

long GroupOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_gid) : -1;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened looks the same as an empty one to the caller.
  if (dir == nullptr) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void MakeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0) throw std::runtime_error("cannot make " + path);
  // mkdir takes the bits of the umask away, for example 0775 becomes 0755 under umask 022; chmod
  // sets the exact mode.
  chmod(path.c_str(), mode);
}

void MakeLink(const std::string& target, const std::string& link) {
  if (symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot link " + link);
}

void OpenTestRootToOthers() { chmod(vorbtest::TestRoot().c_str(), 0711); }

long NobodyUid() {
  struct passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? static_cast<long>(nobody->pw_uid) : -1;
}

long NobodyGid() {
  struct passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? static_cast<long>(nobody->pw_gid) : -1;
}

}  // namespace nativetest
