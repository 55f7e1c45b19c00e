#pragma once
// Logger: the process-wide host-style log of the preferences store and the
// native utility functions. One object, built at first use by getInstance and
// destroyed at process exit. It writes "Mivra.log" in
// <console user's home>/Library/Logs/Skyloft/SLF through its own file target
// (identifier "RNQ"), and every line is written holding first the per-user
// write lock (ZVNLoggingFileOperationFlag, shared by every process of the
// user), then the file's own lock inside the target.
//
// Levels: setLogLevel takes the Log_Level scale below (1 fatal .. 6 trace,
// standing for vorb levels 60 .. 10), which the level marker files may lower.
// logTrace .. logFatal write only once a setLogLevel has opened their gate; a
// gate is never closed again, and the target's threshold drops what is below
// it. Messages are cut after 1022 characters. The tag of a line is its
// component.
//
// Threads: every operation may run on any thread. The gates are atomic; the
// session id and sub-domain that setLogLevel sets are one immutable snapshot,
// replaced whole under a mutex, and every line carries the snapshot it was
// made with. A thread that finds no commit under way (and so nothing queued)
// takes the per-user write lock and the file's lock and writes its own line
// at once. Otherwise the threads of one process commit their lines in groups:
// a thread queues its finished record, and the thread handed the next commit
// writes every queued line in one write under both locks, releases them, wakes
// the others and hands the next commit to the first line queued meanwhile. A
// queued thread waits awake for some tens of microseconds before it sleeps.
// Each caller returns once its own line is written (or dropped with the
// others), so the lines of one thread keep their order; the locks are
// contended only between processes. A thread cancelled while it logs is
// cancelled once its line is written.

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "utils/logging/LogLevel.h"
#include "utils/logging/QueuedRecord.h"
#include "utils/logging/VorbLogger.h"

class ZVNLoggingFileOperationFlag;

namespace vorb {
class LogTargetDefault;
}

// The host-style log's own level scale (the argument of Logger::setLogLevel).
enum Log_Level : int {
  LOGGER_FATAL = 1,
  LOGGER_ERROR = 2,
  LOGGER_WARN = 3,
  LOGGER_INFO = 4,
  LOGGER_DEBUG = 5,
  LOGGER_TRACE = 6,
};

class Logger : public vorb::Logger {
 public:
  static Logger* getInstance();
  // Set to null when the instance is destroyed; nothing else uses it.
  static Logger* pLogger;

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // A level from 1 to 6 sets the target's level (lowered by the markers);
  // another value leaves it. Opens the gates of the target's level and every
  // level above. A non-null tag becomes the sub-domain of later lines, a
  // non-null sessionId their session id; with a tag, the build version and
  // "Logging Level verbosity Set  to <level>" are logged at INFO.
  void setLogLevel(Log_Level level, const char* tag, const char* sessionId);

  // One line at 10 .. 60 with the tag as component, when the level's gate is
  // open; nothing otherwise (the arguments are not even formatted).
  void logTrace(const char* tag, const char* format, ...) override VORB_PRINTF_FORMAT(3, 4);
  void logDebug(const char* tag, const char* format, ...) override VORB_PRINTF_FORMAT(3, 4);
  void logInfo(const char* tag, const char* format, ...) override VORB_PRINTF_FORMAT(3, 4);
  // These hide vorb::Logger's forms with a code on purpose: were both in
  // view, a call (tag, format, text) would bind to (component, code, format).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  void logWarn(const char* tag, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  void logError(const char* tag, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  void logFatal(const char* tag, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
#pragma GCC diagnostic pop

  // The finished message to the target under the per-user write lock, past
  // every gate: at once when no commit is under way, else committed with the
  // lines that other threads queued at the same time. False when the lock
  // cannot be taken (the line is lost).
  bool sendMessageToVORBLogger(vorb::Log_Level level, const char* sessionId, const char* domain,
                               const char* subDomain, const char* component, const char* a,
                               const char* b, const char* message);
  // Writes "<LEVEL>|||<component>|||<message>" past every gate.
  void logSimpleMessage(const char* text);
  // Splits "<LEVEL>|||<component>|||<message>". An unknown level word gives
  // INFO. With fewer separators: one gives the level word and the message,
  // none gives INFO and the whole text as message; the component stays empty.
  void parseMessageFromSwf(const char* text, vorb::Log_Level& level, std::string& component,
                           std::string& message);
  // vsnprintf into buffer with size - 1 and its result; with no argument list
  // (null) 0 and the buffer untouched.
  int getLogMessage(char* buffer, unsigned long size, const char* format, va_list* arguments);
  vorb::Log_Level getCurrentLogLevel();
  // The ctime text of now without its line end, in a buffer of the calling
  // thread that the next call overwrites.
  char* getCurrentTime();
  bool GetNativeStringFromString(const std::string& in, std::string& out);
  // Does nothing; true.
  bool finalize();

  // The base's record (no gate, no per-user lock), with the session id and
  // sub-domain of the snapshot in force.
  void logit(vorb::Log_Level level, const char* a, const char* b, const char* format,
             va_list arguments) override;

 private:
  Logger();
  ~Logger();

  // The session id and sub-domain of later lines; replaced whole, never changed.
  struct Texts {
    std::string sessionId;
    std::string subDomain;
  };

  // A gated line with the logger's session id, domain and sub-domain.
  void logGated(const std::atomic<bool>& gate, vorb::Log_Level level, const char* tag,
                const char* format, va_list arguments);
  // A line with the logger's session id, domain and sub-domain.
  void sendWithFields(vorb::Log_Level level, const char* tag, const char* message);
  // A new snapshot with the texts that are not null, unless it would equal
  // the one in force.
  void replaceTexts(const char* tag, const char* sessionId);
  // The snapshot in force.
  std::shared_ptr<const Texts> currentTexts();
  // Writes the record under both locks: at once when no commit is under way,
  // else with the commit it is queued for. With `ownTexts`, its session id and
  // sub-domain become those of the snapshot in force when it is taken on.
  bool submit(vorb::QueuedRecord record, bool ownTexts);
  // The records to the targets under the per-user write lock; false when the
  // lock cannot be taken or the writing fails (the lines are lost).
  bool writeUnderFlag(const vorb::QueuedRecord* records, size_t count);

  std::unique_ptr<vorb::LogTargetDefault> target;
  std::unique_ptr<ZVNLoggingFileOperationFlag> flag;
  std::atomic<bool> traceGate{false};
  std::atomic<bool> debugGate{false};
  std::atomic<bool> infoGate{false};
  std::atomic<bool> warnGate{false};
  std::atomic<bool> errorGate{false};
  std::atomic<bool> fatalGate{false};
  // A record waiting for its commit, on its caller's stack. The committing
  // thread sets result, then done (or leads) as its last touch of it, under
  // queueMutex; the caller may read done and leads without the mutex.
  struct Pending {
    vorb::QueuedRecord record;
    std::condition_variable wake;
    bool result = false;
    std::atomic<bool> done{false};
    // Handed the next commit by the thread that made the last one.
    std::atomic<bool> leads{false};
  };
  // Writes the queued records (`mine`, the caller's, among them) under both
  // locks, tells their callers and hands the next commit on; called and
  // returning with `lock` held, which it releases while writing.
  void commitQueued(std::unique_lock<std::mutex>& lock, Pending& mine);
  // After a commit, with queueMutex held: the first record queued meanwhile
  // leads the next one; with none, no commit is under way any more.
  void handOnCommit();

  // Guards the snapshot, the queue, the commit flag and the pending records.
  std::mutex queueMutex;
  std::shared_ptr<const Texts> texts;
  std::vector<Pending*> queue;
  bool committing = false;
  // The group being written, touched only by the committing thread.
  std::vector<Pending*> group;
  std::vector<vorb::QueuedRecord> groupRecords;
};
