#include "utils/logging/LogTargetDefault.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/FileEntries.h"
#include "platform/files/FolderEntries.h"
#include "utils/logging/LogTextEscaping.h"
#include "utils/logging/LoggingSupport.h"

namespace vorb {
namespace {

constexpr int kLockId = 11;
constexpr time_t kSegmentCheckInterval = 900;
constexpr size_t kMessageBufferSize = 4096;
constexpr const char* kTokenNotice = "Found access/device token. Log skipped.";
constexpr const char* kKeepLogsMarker = "rnq.trace";
constexpr int kMaxPruneDepth = 32;

// A message that carries an access token: "eyJ" and, from there on, ".eyJ".
bool CarriesToken(const char* message, size_t length) {
  const void* first = memmem(message, length, "eyJ", 3);
  if (first == nullptr) return false;
  const size_t from = static_cast<size_t>(static_cast<const char*>(first) - message);
  return memmem(message + from, length - from, ".eyJ", 4) != nullptr;
}

const char* LevelWord(Log_Level level) {
  switch (level) {
    case TRACE:
      return "TRACE";
    case DEBUG:
      return "DEBUG";
    case INFO:
      return "INFO";
    case WARN:
      return "WARN";
    case ERROR:
      return "ERROR";
    case FATAL:
      return "FATAL";
    case NONE:
      return "NONE";
  }
  return "ALL";
}

long long SizeLimit(Log_Level level) {
  switch (level) {
    case TRACE:
      return 52428800;
    case DEBUG:
      return 20971520;
    default:
      return 10485760;
  }
}

// True when the keep-logs marker holds exactly "keeplogs" (up to a NUL). The
// folder is shared: a pipe planted as the marker reads as empty instead of
// holding the segmentation (and with it every writer) up.
bool KeepLogs(const std::string& markerPath) {
  std::string start;
  if (platform::ReadFileStart(markerPath, 9, start) != 0) return false;
  return std::strcmp(start.c_str(), "keeplogs") == 0;
}

// Pruning is best effort: an old file that cannot be removed now is met
// again at the next segmentation.
void PruneEntry(const std::string& folder, const std::string& entry) {
  static_cast<void>(platform::RemoveEntryBelow(folder, entry));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The names pruning works with: the folder, the log's base name, the live
// file's name and "<base name> <date>" for today and the n - 1 days before.
struct PruneNames {
  std::string folder;
  std::string baseName;
  std::string liveName;
  std::vector<std::string> datePrefixes;

  bool isDated(const std::string& entry) const {
    return std::any_of(datePrefixes.begin(), datePrefixes.end(),
                       [&](const std::string& prefix) { return StartsWith(entry, prefix); });
  }
};

PruneNames NamesFor(const std::string& filePath, int n) {
  PruneNames names;
  std::string base = filePath;
  removeFileExtension(base);
  std::string extension;
  getFileExtension(filePath, extension);
  size_t slash = base.rfind('/');
  names.folder = slash == std::string::npos ? std::string() : base.substr(0, slash);
  names.baseName = slash == std::string::npos ? base : base.substr(slash + 1);
  for (int i = 0; i < n; ++i) {
    std::string date;
    getOffSetDate(date, -i);
    names.datePrefixes.push_back(names.baseName + " " + date);
  }
  names.liveName = names.baseName;
  addFileExtension(names.liveName, extension);
  return names;
}

// Holds the file's lock to the end of the scope, whatever way it ends: also
// when memory runs out on the way or the thread is cancelled in a write.
class HeldFileLock {
 public:
  explicit HeldFileLock(BinaryLock& lock) : lock(lock) {}
  ~HeldFileLock() { lock.release(); }
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

 private:
  BinaryLock& lock;
};

}  // namespace

LogTargetDefault::LogTargetDefault(const char* identifierText) { setIdentifier(identifierText); }

LogTargetDefault::~LogTargetDefault() {
  if (binaryLock) {
    binaryLock->finalize();
    binaryLock.reset();
  }
  stream.close();
}

bool LogTargetDefault::SetStreamHandle(LogFileStream& s) {
  bool existed = platform::EntryStatus(filePath).has_value();
  bool ok = s.open(filePath);
  if (!existed && ok && platform::SetDescriptorMode(s.descriptor(), 0666) != 0)
    std::fprintf(stderr, "\n Error Set File permissions. errno = %s", std::strerror(errno));
  return ok;
}

bool LogTargetDefault::SetStreamPath(const char* name) {
  std::string logs;
  if (!getTempPath(logs)) return false;
  filePath = logs + "/" + (name != nullptr ? name : "");
  return true;
}

bool LogTargetDefault::onRegisterTarget() {
  if (!enabled) return false;
  if (filePath.empty() && !SetStreamPath(fileName.c_str())) return false;
  if (!SetStreamHandle(stream)) return false;
  if (!binaryLock) {
    binaryLock = std::make_unique<BinaryLock>();
    // Without a set every later wait fails and nothing is written.
    binaryLock->create(filePath, kLockId);
  }
  timeval now;
  getCurrentTime(now);
  lastSegmentCheck = lastLineTime = now.tv_sec;
  if (binaryLock->wait()) {
    HeldFileLock held(*binaryLock);
    SegmentLogFile(true);
  }
  registered = true;
  return true;
}

bool LogTargetDefault::onUnregisterTarget() {
  stream.close();
  if (binaryLock) {
    binaryLock->finalize();
    binaryLock.reset();
  }
  registered = false;
  return true;
}

bool LogTargetDefault::writeLog(Log_Level level, const char* sessionId, const char* domain,
                                const char* subDomain, const char* component, const char* a,
                                const char* b, const char* format, va_list* args,
                                unsigned long long timeMs) {
  if (level < getLogLevel()) return true;
  // The message depends only on the caller's arguments: it is formatted
  // before the locks are taken, so they are held for the line alone.
  const char* message = format != nullptr ? format : "";
  char formatted[kMessageBufferSize];
  if (args != nullptr && format != nullptr) {
    formatted[0] = '\0';
    getLogMessage(formatted, sizeof formatted, format, args);
    message = formatted;
  }
  std::lock_guard<std::mutex> guard(writeMutex);
  if (!binaryLock) return true;
  if (!binaryLock->wait()) return true;
  HeldFileLock held(*binaryLock);
  checkSegmentation();
  line.clear();
  formatLog(timeMs, level, sessionId, domain, subDomain, component, a, b, message, line);
  WriteStream(line.c_str());
  return true;
}

void LogTargetDefault::writeRecords(const QueuedRecord* records, size_t count) {
  const Log_Level threshold = getLogLevel();
  size_t first = 0;
  while (first < count && records[first].level < threshold) ++first;
  if (first == count) return;
  std::lock_guard<std::mutex> guard(writeMutex);
  if (!binaryLock) return;
  if (!binaryLock->wait()) return;
  HeldFileLock held(*binaryLock);
  // The lines go out together; a segmentation due before a line first writes
  // the lines before it, so they stay in the file they were stamped for.
  line.clear();
  for (size_t i = first; i < count; ++i) {
    const QueuedRecord& record = records[i];
    if (record.level < threshold) continue;
    if (lastLineTime - lastSegmentCheck >= kSegmentCheckInterval) {
      if (!line.empty()) stream.write(line.data(), line.size());
      line.clear();
      checkSegmentation();
    }
    appendLine(0, record.level, record.sessionId, record.domain, record.subDomain, record.component,
               record.a, record.b, record.message,
               showThreadId && record.threadId != nullptr ? record.threadId : "", line);
    line += '\n';
  }
  if (!line.empty()) stream.write(line.data(), line.size());
}

void LogTargetDefault::checkSegmentation() {
  if (lastLineTime - lastSegmentCheck >= kSegmentCheckInterval && SegmentLogFile(true))
    lastSegmentCheck = lastLineTime;
}

void LogTargetDefault::WriteStream(const char* text) {
  if (text == nullptr) return;
  stream.writeLine(text, std::strlen(text));
}

void LogTargetDefault::formatLog(unsigned long long timeMs, Log_Level level, const char* sessionId,
                                 const char* domain, const char* subDomain, const char* component,
                                 const char* a, const char* b, const char* message,
                                 std::string& out) {
  appendLine(timeMs, level, sessionId, domain, subDomain, component, a, b, message,
             getCurrentThreadID().c_str(), out);
}

void LogTargetDefault::appendLine(unsigned long long timeMs, Log_Level level, const char* sessionId,
                                  const char* domain, const char* subDomain, const char* component,
                                  const char* a, const char* b, const char* message,
                                  const char* threadId, std::string& out) {
  char time[256];
  getTimeStr(timeMs, time);
  if (message == nullptr) message = "";
  size_t messageLength = std::strlen(message);
  if (CarriesToken(message, messageLength)) {
    message = kTokenNotice;
    messageLength = std::strlen(kTokenNotice);
    level = WARN;
  }
  out += time;
  out += separator;
  out += '[';
  out += LevelWord(level);
  out += ']';
  out += separator;
  // The fields are the caller's texts: none may end the line early.
  for (const char* text : {sessionId, domain, subDomain, component, a, b}) {
    if (text != nullptr) AppendLogEscaped(out, text);
    out += separator;
  }
  out += threadId;
  out += separator;
  out.append(message, messageLength);
}

void LogTargetDefault::getTimeStr(unsigned long long timeMs, char* buffer) {
  time_t seconds;
  long micros;
  if (timeMs != 0) {
    seconds = static_cast<time_t>(timeMs / 1000);
    micros = static_cast<long>(timeMs % 1000) * 1000;
  } else {
    timeval now;
    getCurrentTime(now);
    seconds = now.tv_sec;
    micros = static_cast<long>(now.tv_usec);
  }
  lastLineTime = seconds;
  // "%x %X" changes once a second; each thread keeps the text of its last one.
  thread_local time_t cachedSecond = -1;
  thread_local char local[240] = {0};
  thread_local size_t localLength = 0;
  if (seconds != cachedSecond) {
    struct tm parts;
    localLength = 0;
    if (localtime_r(&seconds, &parts) != nullptr)
      localLength = strftime(local, sizeof local, "%x %X", &parts);
    cachedSecond = seconds;
  }
  // buffer = local + ":" + the milliseconds as "%.3d" (always 000 to 999 here).
  int millis = static_cast<int>(micros / 1000);
  std::memcpy(buffer, local, localLength);
  char* end = buffer + localLength;
  *end++ = ':';
  *end++ = static_cast<char>('0' + millis / 100);
  *end++ = static_cast<char>('0' + millis / 10 % 10);
  *end++ = static_cast<char>('0' + millis % 10);
  *end = '\0';
}

std::string LogTargetDefault::getCurrentThreadID() {
  if (!showThreadId) return std::string();
  return currentThreadIdText();
}

std::string LogTargetDefault::getLogLevelString(Log_Level level) { return LevelWord(level); }

bool LogTargetDefault::SegmentLogFile(bool) {
  size_t slash = filePath.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : filePath.substr(0, slash);
  bool keepLogs = KeepLogs(folder + "//" + kKeepLogsMarker);
  long long size = 0;
  bool sizeKnown = getFileSize(filePath, size);
  if (!sizeKnown || size < SizeLimit(getLogLevel())) return sizeKnown;

  std::string copyPath = filePath;
  appendTimeStampToFile(copyPath);
  // A copy of this second exists already (made by this or another writer of
  // the file): it is never overwritten, the next check segments instead.
  if (platform::EntryStatus(copyPath)) return false;

  stream.close();
  long long copied = -1;
  if (copyContentOfFileToFile(filePath, copyPath) && getFileSize(copyPath, copied) &&
      copied == size) {
    cleanFile();
  } else {
    // An incomplete copy would repeat lines that the live file still holds.
    static_cast<void>(platform::RemoveFile(copyPath));
  }
  bool result = SetStreamHandle(stream);
  if (!keepLogs) removeLogFilesExceptLastN(2);
  return result;
}

bool LogTargetDefault::cleanFile() {
  bool emptied = stream.open(filePath, true);
  stream.close();
  return emptied;
}

int LogTargetDefault::removeLogFilesExceptLastN(int n) {
  if (n <= 0) return 0;
  PruneNames names = NamesFor(filePath, n);
  std::vector<std::string> candidates;
  for (const std::string& entry : platform::ListEntriesBelow(names.folder, kMaxPruneDepth)) {
    if (!StartsWith(entry, names.baseName)) continue;
    if (names.isDated(entry) || entry == names.liveName) {
      candidates.push_back(entry);
    } else {
      PruneEntry(names.folder, entry);
    }
  }
  // Entries of one folder: sorting the relative paths sorts the full ones.
  std::sort(candidates.begin(), candidates.end());
  size_t keep = static_cast<size_t>(n) + 1;
  for (size_t i = 0; i + keep < candidates.size(); ++i) PruneEntry(names.folder, candidates[i]);
  return 0;
}

int LogTargetDefault::removeLogFilesBeforeNDays(int n) {
  if (n <= 0) return 0;
  PruneNames names = NamesFor(filePath, n);
  for (const std::string& entry : platform::ListEntriesBelow(names.folder, kMaxPruneDepth)) {
    if (StartsWith(entry, names.baseName) && !names.isDated(entry) && entry != names.liveName)
      PruneEntry(names.folder, entry);
  }
  return 0;
}

bool LogTargetDefault::renameLogFile() {
  std::string newPath = filePath;
  if (!removeFileExtension(newPath)) return false;
  std::string stamp;
  getDatetime(stamp);
  newPath += " " + stamp;
  std::string extension;
  if (getFileExtension(filePath, extension) && !addFileExtension(newPath, extension)) return false;
  if (fileExistsAtPath(newPath)) return false;
  if (!renamePathToPath(filePath, newPath)) return false;
  renamedFilePath = newPath;
  return true;
}

}  // namespace vorb
