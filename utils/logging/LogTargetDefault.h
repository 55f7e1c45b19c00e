#pragma once
// vorb::LogTargetDefault: the file log target. It writes one line per record
// to its log file and makes every writer of that file, in every process and on
// every thread, take turns through a vorb::BinaryLock keyed on the file's path
// (id 11). The level filter, file name and folder come from vorb::LogTargetBase.
//
// A line: local time "%x %X:mmm", "[LEVEL]", session id, domain, sub-domain,
// component, a, b, thread id and message, separated by " | ". A message that
// carries an access token ("eyJ" and, after it, ".eyJ") is written at WARN as
// "Found access/device token. Log skipped.". A message formatted from
// arguments is cut at 4094 characters.
//
// Segmentation: when the target registers, and then at the first line stamped
// 900 s or more after the last completed check, the file's size is compared
// with its level's limit (TRACE 50 MiB, DEBUG 20 MiB, else 10 MiB). At the
// limit the file is copied to "<name> YYYY-MM-DD HH-MM-SS.<ext>" beside it and
// emptied in place (it keeps its inode, hence its lock), and the folder is
// pruned to the live file and the two newest copies of today and yesterday
// unless "rnq.trace" in the same folder holds exactly "keeplogs". Every check
// runs while the file's lock is held.
//
// Links: the log file is never opened through a symbolic link, and pruning
// never follows one.
//
// Threads: writeLog and writeRecords may run on any thread. The threads of one
// process queue on an in-process mutex before they take the cross-process
// lock, so the lock is contended only between processes. Configuration, registration and
// unregistration belong to the owner (see vorb::LogTargetBase). The target
// does not unregister itself: its owner unregisters it before deleting it.

#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "utils/locks/BinaryLock.h"
#include "utils/logging/LogTargetBase.h"

namespace vorb {

class LogTargetDefault : public LogTargetBase {
 public:
  // null leaves the identifier empty.
  explicit LogTargetDefault(const char* identifier);

  bool SetStreamHandle(LogFileStream& s) override;
  ~LogTargetDefault() override;
  // Opens the file, makes the lock and runs the first segmentation check.
  bool onRegisterTarget() override;
  // Closes the file and gives up the lock.
  bool onUnregisterTarget() override;
  // Writes the record when its level is at least the target's and the target
  // is registered. True in every case; failures stay inside the target.
  bool writeLog(Log_Level level, const char* sessionId, const char* domain, const char* subDomain,
                const char* component, const char* a, const char* b, const char* format,
                va_list* args, unsigned long long timeMs) override;
  // Writes the lines of the records whose level is at least the target's, in
  // their order, holding the file's lock once for all of them: one write,
  // or one before each segmentation that falls due between them. Each line
  // is stamped now and carries its record's thread id; a message with an
  // access token is replaced as in writeLog.
  void writeRecords(const QueuedRecord* records, size_t count) override;
  // Writes the text and a newline to the file at once; null writes nothing.
  virtual void WriteStream(const char* text);

  // filePath = <user's log folder>/name; false (unchanged) without that folder.
  bool SetStreamPath(const char* name);
  // Appends the line of a record (without its newline) to out. Sets the time
  // of the last line.
  void formatLog(unsigned long long timeMs, Log_Level level, const char* sessionId,
                 const char* domain, const char* subDomain, const char* component, const char* a,
                 const char* b, const char* message, std::string& out);
  // buffer (256 bytes) = "%x %X" of timeMs (0 = now) in local time, ":" and the
  // milliseconds as three digits. Sets the time of the last line.
  void getTimeStr(unsigned long long timeMs, char* buffer);
  // The kernel's id of the calling thread in decimal ("" when hidden).
  std::string getCurrentThreadID();
  // "TRACE" .. "NONE"; "ALL" for any other value.
  static std::string getLogLevelString(Log_Level level);
  const std::string& getRenamedFilePath() const { return renamedFilePath; }

  // The segmentation check; the caller holds the file's lock. True when the
  // size was read and no segmentation was due, or when the file could be
  // opened again after one. False also when a copy of this second exists
  // already (the segmentation waits for the next check). The argument has no
  // effect.
  bool SegmentLogFile(bool);
  // Empties the live file in place; the stream is left closed.
  bool cleanFile();
  // Keeps the live file and the n newest copies dated within the last n days
  // and deletes every other entry below the folder whose relative path begins
  // with the log's base name. n <= 0 deletes nothing. Returns 0.
  int removeLogFilesExceptLastN(int n);
  // Deletes the entries that begin with the base name, are not the live file
  // and are not dated within the last n days. n <= 0 deletes nothing. Returns 0.
  int removeLogFilesBeforeNDays(int n);
  // Renames the live file to "<name> <now>.<ext>" unless something that is not
  // a folder is there already; the open stream goes on writing into it.
  bool renameLogFile();

 protected:
  std::unique_ptr<BinaryLock> binaryLock;
  bool showThreadId = true;
  std::string renamedFilePath;
  time_t lastSegmentCheck = 0;
  time_t lastLineTime = 0;

 private:
  // The line of formatLog with the given thread id text.
  void appendLine(unsigned long long timeMs, Log_Level level, const char* sessionId,
                  const char* domain, const char* subDomain, const char* component, const char* a,
                  const char* b, const char* message, const char* threadId, std::string& out);
  // The segmentation check when it is due; the caller holds the file's lock.
  void checkSegmentation();

  // Guards what the cross-process lock guards, for the threads of this process.
  std::mutex writeMutex;
  std::string line;
};

}  // namespace vorb
