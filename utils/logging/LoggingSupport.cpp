/*
 * Supplies the logging code with time texts, message formatting, the log folder, and path and file
 * helpers that lean on the platform functions. The log folder is found from a single console user
 * lookup, which decides both the home and the owner of new folders. Message formatting tries a
 * plain vsnprintf first and formats again only when control bytes turn up in the result. The one
 * thing remembered between calls is each thread's id text, which a forked child clears.
 */
#include "utils/logging/LoggingSupport.h"

#include <libgen.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/files/FileContent.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileEntries.h"
#include "platform/paths/PathRules.h"
#include "platform/system/OSVersion.h"
#include "platform/users/Users.h"
#include "utils/logging/LogTextEscaping.h"

namespace vorb {
namespace {

bool FormatLocalTime(time_t when, const char* format, std::string& out) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) return false;
  char buffer[256];
  size_t length = strftime(buffer, sizeof buffer, format, &local);
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so out is
  // assigned only after this check.
  if (length == 0) return false;
  out.assign(buffer, length);
  return true;
}

// mkdir with "already exists" counted as success. A folder this call made is
// handed to `owner` when one is given; the descriptor is opened without
// following links, so a planted link is never chowned.
bool MakeFolder(const std::string& path, const platform::UserAccount* owner) {
  // A folder that was already there returns here and keeps its owner; only one made by this call
  // goes on to the change of owner.
  if (int error = platform::MakeFolder(path, 0700)) return error == EEXIST;
  if (owner == nullptr) return true;
  return platform::SetFolderOwner(path, owner->uid, owner->gid) == 0;
}

// getUserFolder for the console user as `console` gives it.
bool UserFolderOf(const std::optional<platform::UserAccount>& console, std::string& out) {
  if (!console || console->uid == geteuid()) {
    std::string home;
    if (!getUserFolderPath(home) || !platform::IsUsableBaseFolder(home)) return false;
    out = home;
    return true;
  }
  if (!platform::IsUsableBaseFolder(console->home)) return false;
  out = console->home;
  return true;
}

}  // namespace

void getCurrentTime(timeval& now) { gettimeofday(&now, nullptr); }

bool getOffSetDate(std::string& out, int days) {
  timeval now;
  getCurrentTime(now);
  time_t seconds = now.tv_sec;
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return false;
  // Noon of the wanted day: far from any daylight-saving change.
  local.tm_mday += days;
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  // A negative value lets mktime work out daylight saving for the wanted day instead of reusing
  // today's. mktime also normalises the day: on 1 March with days at -1, tm_mday 0 becomes the
  // last day of February.
  local.tm_isdst = -1;
  time_t wanted = mktime(&local);
  if (wanted == static_cast<time_t>(-1)) return false;
  return FormatLocalTime(wanted, "%Y-%m-%d", out);
}

bool getDatetime(std::string& out) {
  timeval now;
  getCurrentTime(now);
  return FormatLocalTime(now.tv_sec, "%Y-%m-%d %H-%M-%S", out);
}

int getLogMessage(char* buffer, unsigned long size, const char* format, va_list* arguments) {
  if (arguments == nullptr || buffer == nullptr || format == nullptr || size == 0) return 0;
  // Given a length of 0, vsnprintf would not even write the NUL, and size - 2 further down would
  // wrap around.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  va_list copy;
  va_copy(copy, *arguments);
  int result = vsnprintf(buffer, size - 1, format, copy);
  va_end(copy);
  if (result < 0) return result;
  // Control bytes that an argument brought are escaped; the format's own stay.
  const size_t written = std::min(static_cast<size_t>(result), static_cast<size_t>(size - 2));
  // vsnprintf returns the uncut length, so the scan is limited to what the buffer holds: with size
  // 10 and a 20-character message, 8 bytes.
  if (std::none_of(buffer, buffer + written,
                   [](char c) { return IsLogControlByte(static_cast<unsigned char>(c)); }))
    return result;
  std::string escaped;
  if (std::none_of(format, format + std::strlen(format),
                   [](char c) { return IsLogControlByte(static_cast<unsigned char>(c)); })) {
    // Every control byte came from an argument: the whole message is escaped.
    std::string whole(static_cast<size_t>(result) + 1, '\0');
    // Formatted afresh at full length, because the buffer may hold a cut message while the return
    // value counts the whole escaped text. The extra byte takes the NUL and is trimmed off
    // afterwards.
    va_copy(copy, *arguments);
    vsnprintf(&whole[0], whole.size(), format, copy);
    va_end(copy);
    whole.resize(static_cast<size_t>(result));
    AppendLogEscaped(escaped, whole);
  } else {
    // The format has control bytes of its own that must survive, so the finished text cannot be
    // escaped as a whole.
    va_copy(copy, *arguments);
    AppendLogFormatted(escaped, format, copy);
    va_end(copy);
  }
  const size_t kept = std::min(escaped.size(), static_cast<size_t>(size - 2));
  std::memcpy(buffer, escaped.data(), kept);
  buffer[kept] = '\0';
  return static_cast<int>(std::min<size_t>(escaped.size(), INT_MAX));
}

namespace {

// The calling thread's id text. Trivially destructible, so that a thread that
// has logged does not keep the library loaded after the host unloads it.
struct ThreadIdText {
  char digits[16];
};
thread_local ThreadIdText cachedThreadId = {{0}};

}  // namespace

const char* currentThreadIdText() {
  // Registered once per process. A forked child starts with a copy of the forking thread, cached
  // id included, but the kernel gives it a new id; the handler runs in that thread and empties the
  // copy.
  static const bool resetInChildren =
      pthread_atfork(nullptr, nullptr, [] { cachedThreadId.digits[0] = '\0'; }) == 0;
  (void)resetInChildren;
  char* digits = cachedThreadId.digits;
  if (digits[0] == '\0') {
    // to_chars writes no NUL, so it is given one byte less than the array to leave room for the
    // terminator.
    std::to_chars_result written = std::to_chars(digits, digits + sizeof cachedThreadId.digits - 1,
                                                 static_cast<long long>(gettid()));
    *written.ptr = '\0';
  }
  return digits;
}

std::string getStringFromInt(int value) { return std::to_string(value); }

bool getUserFolderPath(std::string& out) {
  std::string home = platform::EffectiveUserHome();
  if (home.empty()) return false;
  out = home;
  return true;
}

bool getUserFolder(std::string& out) { return UserFolderOf(platform::ConsoleUser(), out); }

bool getTempPath(std::string& out) {
  // One lookup serves the home and the owner of the folders made in it.
  const std::optional<platform::UserAccount> console = platform::ConsoleUser();
  std::string home;
  if (!UserFolderOf(console, home)) return false;
  const platform::UserAccount* owner = nullptr;
  // Points into console, which must therefore outlive both MakeFolder calls. It stays null when
  // the process runs as the console user, whose new folders need no change of owner.
  if (console && console->uid != geteuid()) owner = &*console;
  std::string library = home + "/Library";
  if (!MakeFolder(library, owner)) return false;
  std::string logs = library + "/Logs";
  if (!MakeFolder(logs, owner)) return false;
  out = logs;
  return true;
}

bool appendPath(std::string& path, const std::string& component) {
  path = platform::AppendingPathComponent(path, component);
  return true;
}

bool removeLastPathComponent(std::string& path) {
  path = platform::DeletingLastPathComponent(path);
  return true;
}

bool removeFileExtension(std::string& path) {
  path = platform::DeletingPathExtension(path);
  return true;
}

bool addFileExtension(std::string& path, const std::string& extension) {
  auto extended = platform::AppendingPathExtension(path, extension);
  if (!extended) return false;
  path = *extended;
  return true;
}

bool changeFileExtension(std::string& path, const std::string& extension) {
  // Works on a copy, so a refused extension leaves path as it was even though the old extension is
  // already off the copy.
  std::string changed = path;
  if (!removeFileExtension(changed) || !addFileExtension(changed, extension)) return false;
  path = changed;
  return true;
}

bool getFileExtension(const std::string& path, std::string& extension) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  extension = path.substr(dot + 1);
  return true;
}

bool getFilePathBaseName(const std::string& path, std::string& name) {
  name.clear();
  // basename may modify the text it is given, so it gets a writable, NUL-terminated copy, which
  // must live until name is assigned.
  std::vector<char> copy(path.begin(), path.end());
  copy.push_back('\0');
  const char* base = basename(copy.data());
  if (base == nullptr) return false;
  name = base;
  return true;
}

bool isFileName(const std::string& text) { return platform::LastPathComponent(text) == text; }

bool createDirectoryPath(const std::string& path) {
  if (path.empty()) return false;
  std::string cleaned = platform::CleanPath(path);
  // Starting at 1 passes over a leading slash. For "/a/b/c" the prefixes are "/a", "/a/b" and the
  // whole path, each made before the next needs it as its parent.
  for (size_t slash = cleaned.find('/', 1);; slash = cleaned.find('/', slash + 1)) {
    std::string prefix = slash == std::string::npos ? cleaned : cleaned.substr(0, slash);
    int error = platform::MakeFolder(prefix, 0777);
    if (error != 0 && error != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST also arises when something other than a folder has the name, so the final path is
  // checked.
  return folderExitsAtPath(cleaned);
}

bool fileExistsAtPath(std::string& path) {
  std::optional<struct stat> info = platform::TargetStatus(path);
  return info && !S_ISDIR(info->st_mode);
}

bool folderExitsAtPath(const std::string& path) {
  std::optional<struct stat> info = platform::TargetStatus(path);
  return info && S_ISDIR(info->st_mode);
}

bool renamePathToPath(const std::string& from, const std::string& to) {
  return platform::RenameEntry(from, to) == 0;
}

bool getFileSize(const std::string& path, long long& size) {
  std::optional<struct stat> info = platform::EntryStatus(path);
  if (!info) return false;
  size = static_cast<long long>(info->st_size);
  return true;
}

bool copyContentOfFileToFile(const std::string& source, std::string& target) {
  // Segmentation copies the log over a file it then reads back: an existing
  // target is emptied, a new one is open to every user of the shared folder.
  platform::CopyOptions options;
  options.emptyExistingTarget = true;
  options.blockSize = 4096;
  options.newTargetMode = 0666;
  return platform::CopyFile(source, target, options) == 0;
}

bool appendTimeStampToFile(std::string& path) {
  std::string copy = path;
  removeFileExtension(copy);
  std::string stamp;
  getDatetime(stamp);
  copy += " " + stamp;
  std::string extension;
  // The extension is read from the original path, since copy has lost it. For "/x.d/log" it comes
  // out as "d/log", which addFileExtension refuses for its slash, so only the time stamp is added.
  if (getFileExtension(path, extension)) addFileExtension(copy, extension);
  path = copy;
  return true;
}

bool utilGetCurrentOSVersion(long& major, long& minor, long& bugFix) {
  return platform::ParseVersionText(platform::OSVersionText(), major, minor, bugFix);
}

}  // namespace vorb
