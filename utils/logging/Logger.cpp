/*
 * Turns log calls from many threads into records and hands them to a core, whose file target is
 * registered here. The level methods format behind a gate, simple messages are first split and
 * escaped, and both then meet in submit, as do records whose fields the caller supplies. There one
 * thread at a time commits: it raises a file operation flag, passes its records to the core and
 * hands the turn to the oldest waiter. The queue, the turn and the current session and sub-domain
 * texts share queueMutex, which is released while the core writes.
 */
#include "utils/logging/Logger.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/settings/Settings.h"
#include "utils/locks/ZVNLoggingFileOperationFlag.h"
#include "utils/logging/LogTargetDefault.h"
#include "utils/logging/LogTextEscaping.h"
#include "utils/logging/LoggingCore.h"
#include "utils/logging/LoggingSupport.h"

namespace {

// Names the target at construction and addresses it again in writeUnderFlag, so both uses must
// keep the same text; it also serves as the domain of the logger's own lines.
constexpr const char* kIdentifier = "RNQ";
constexpr const char* kSeparator = "|||";
constexpr size_t kMessageBufferSize = 1024;
// Checks of its record by a queued thread before it sleeps until the
// committing thread wakes it (some tens of microseconds in all).
constexpr int kCommitSpins = 2000;

void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  // Tells the processor that this is a spin loop; other architectures give up the time slice
  // instead.
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Keeps the calling thread from being cancelled while its line is queued or
// committed: a queued record lives in its caller's frame and a commit holds
// both locks, so neither may be unwound half-way. A cancellation asked for
// meanwhile acts at the caller's next cancellation point.
class CancellationHeldOff {
 public:
  CancellationHeldOff() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous); }
  // Restores the state found on entry rather than enabling cancellation, so a caller that had
  // already disabled it stays protected.
  ~CancellationHeldOff() { pthread_setcancelstate(previous, nullptr); }
  CancellationHeldOff(const CancellationHeldOff&) = delete;
  CancellationHeldOff& operator=(const CancellationHeldOff&) = delete;

 private:
  int previous = PTHREAD_CANCEL_ENABLE;
};

vorb::Log_Level TargetLevel(Log_Level level) {
  switch (level) {
    case LOGGER_FATAL:
      return vorb::FATAL;
    case LOGGER_ERROR:
      return vorb::ERROR;
    case LOGGER_WARN:
      return vorb::WARN;
    case LOGGER_INFO:
      return vorb::INFO;
    case LOGGER_DEBUG:
      return vorb::DEBUG;
    case LOGGER_TRACE:
      return vorb::TRACE;
  }
  // Reached only by a value outside the enumeration; setLogLevel filters such values with
  // IsLoggerLevel before converting.
  return vorb::NONE;
}

// The caller's scale runs from LOGGER_FATAL as the lowest number to LOGGER_TRACE as the highest,
// the reverse of the vorb scale, so levels must go through TargetLevel before they are compared.
bool IsLoggerLevel(int level) { return level >= LOGGER_FATAL && level <= LOGGER_TRACE; }

// Matches whole upper-case words only: "WARN" gives WARN, while "warn", an empty word or an
// unknown one gives INFO.
vorb::Log_Level LevelOfWord(const std::string& word) {
  struct Entry {
    const char* word;
    vorb::Log_Level level;
  };
  static const Entry entries[] = {{"INFO", vorb::INFO},   {"DEBUG", vorb::DEBUG},
                                  {"ERROR", vorb::ERROR}, {"WARN", vorb::WARN},
                                  {"FATAL", vorb::FATAL}, {"TRACE", vorb::TRACE}};
  for (const Entry& entry : entries)
    if (word == entry.word) return entry.level;
  return vorb::INFO;
}

}  // namespace

Logger* Logger::pLogger = nullptr;

Logger* Logger::getInstance() {
  static Logger instance;
  return &instance;
}

Logger::Logger() : vorb::Logger(kIdentifier), texts(std::make_shared<const Texts>()) {
  // The user's log folder; nothing is made, and no lock keyed, on a home that
  // is missing, relative or the root.
  std::string logs;
  bool usableHome = vorb::getTempPath(logs);
  flag = std::make_unique<ZVNLoggingFileOperationFlag>();
  if (usableHome) flag->createFlag();
  target = std::make_unique<vorb::LogTargetDefault>(kIdentifier);
  target->setLogLevel(vorb::INFO);
  target->setLogFile("Mivra.log", "");
  core->registerTarget(target.get());
  domain = kIdentifier;
}

Logger::~Logger() {
  pLogger = nullptr;
  flag->finalizeFlag();
  flag.reset();
  if (target) {
    // The core was given a bare pointer, so the target has to be unregistered before it is
    // deleted.
    core->unregisterTarget(target.get());
    target.reset();
  }
}

void Logger::setLogLevel(Log_Level level, const char* tag, const char* sessionIdText) {
  // A level out of range leaves the target's level as it was; the gates below follow the level
  // actually in force.
  if (IsLoggerLevel(level)) target->setLogLevel(TargetLevel(level));
  vorb::Log_Level current = target->getLogLevel();
  // Opens the gate of each level at or above the current one. With the target at WARN, the warn,
  // error and fatal gates are set and the other three keep their values.
  if (current <= vorb::TRACE) traceGate = true;
  if (current <= vorb::DEBUG) debugGate = true;
  if (current <= vorb::INFO) infoGate = true;
  if (current <= vorb::WARN) warnGate = true;
  if (current <= vorb::ERROR) errorGate = true;
  if (current <= vorb::FATAL) fatalGate = true;
  replaceTexts(tag, sessionIdText);
  if (tag == nullptr) return;
  std::string build = platform::SettingOr(platform::settings::kBuildVersion);
  char message[kMessageBufferSize];
  std::snprintf(message, sizeof message, "Build Version - %s", build.c_str());
  sendWithFields(vorb::INFO, tag, message);
  std::snprintf(message, sizeof message, "Logging Level verbosity Set  to %d",
                static_cast<int>(level));
  sendWithFields(vorb::INFO, tag, message);
}

// A null argument keeps the present text, and a call that changes nothing returns before
// allocating.
void Logger::replaceTexts(const char* tag, const char* sessionIdText) {
  std::lock_guard<std::mutex> guard(queueMutex);
  if ((tag == nullptr || texts->subDomain == tag) &&
      (sessionIdText == nullptr || texts->sessionId == sessionIdText))
    return;
  // Builds a new object instead of editing the current one, because records under way hold
  // pointers into the old strings; their shared pointer keeps those alive until they are written.
  auto next = std::make_shared<Texts>(*texts);
  if (tag != nullptr) next->subDomain = tag;
  if (sessionIdText != nullptr) next->sessionId = sessionIdText;
  subDomain = next->subDomain;
  sessionId = next->sessionId;
  texts = std::move(next);
}

std::shared_ptr<const Logger::Texts> Logger::currentTexts() {
  std::lock_guard<std::mutex> guard(queueMutex);
  return texts;
}

void Logger::sendWithFields(vorb::Log_Level level, const char* tag, const char* message) {
  // Taken here, on the calling thread, since another thread may end up writing the record.
  const char* threadId = vorb::currentThreadIdText();
  submit({level, nullptr, domain.c_str(), nullptr, tag, "", "", message, threadId}, true);
}

void Logger::logGated(const std::atomic<bool>& gate, vorb::Log_Level level, const char* tag,
                      const char* format, va_list arguments) {
  // The gate publishes no other data, so a relaxed load is enough; a level change may merely be
  // noticed a little later.
  if (!gate.load(std::memory_order_relaxed) || format == nullptr) return;
  char message[kMessageBufferSize];
  // Leaves a terminated, empty text to send should the formatter write nothing.
  message[0] = '\0';
  va_list copy;
  // A va_list parameter may have decayed to a pointer, so its address need not be a va_list*. The
  // local copy has the real type and leaves the caller's list untouched.
  va_copy(copy, arguments);
  vorb::getLogMessage(message, sizeof message, format, &copy);
  va_end(copy);
  sendWithFields(level, tag, message);
}

// A macro because va_start must run in the variadic function itself; it relies on that function's
// parameters being called tag and format.
#define VORB_HOST_LOG(gate, level)                 \
  do {                                             \
    va_list arguments;                             \
    va_start(arguments, format);                   \
    logGated(gate, level, tag, format, arguments); \
    va_end(arguments);                             \
  } while (0)

void Logger::logTrace(const char* tag, const char* format, ...) {
  VORB_HOST_LOG(traceGate, vorb::TRACE);
}
void Logger::logDebug(const char* tag, const char* format, ...) {
  VORB_HOST_LOG(debugGate, vorb::DEBUG);
}
void Logger::logInfo(const char* tag, const char* format, ...) {
  VORB_HOST_LOG(infoGate, vorb::INFO);
}
void Logger::logWarn(const char* tag, const char* format, ...) {
  VORB_HOST_LOG(warnGate, vorb::WARN);
}
void Logger::logError(const char* tag, const char* format, ...) {
  VORB_HOST_LOG(errorGate, vorb::ERROR);
}
void Logger::logFatal(const char* tag, const char* format, ...) {
  VORB_HOST_LOG(fatalGate, vorb::FATAL);
}

#undef VORB_HOST_LOG

// Uses the caller's session id and sub-domain as given. The pointers need to live only for this
// call, because submit returns after the record has been committed or has failed.
bool Logger::sendMessageToVORBLogger(vorb::Log_Level level, const char* sessionIdText,
                                     const char* domainText, const char* subDomainText,
                                     const char* componentText, const char* a, const char* b,
                                     const char* message) {
  return submit({level, sessionIdText, domainText, subDomainText, componentText, a, b, message,
                 vorb::currentThreadIdText()},
                false);
}

// Example: A finds no commit under way and writes alone while B, C and D queue. A then makes B the
// leader, B writes all three records under one flag operation, and C and D return B's result.
bool Logger::submit(vorb::QueuedRecord record, bool ownTexts) {
  CancellationHeldOff notCancelledHere;
  std::shared_ptr<const Texts> held;
  std::unique_lock<std::mutex> lock(queueMutex);
  if (ownTexts) {
    // Held until submit returns, so the two pointers below stay valid even if replaceTexts swaps
    // the texts while this record waits.
    held = texts;
    record.sessionId = held->sessionId.c_str();
    record.subDomain = held->subDomain.c_str();
  }
  if (!committing) {
    // Nothing is queued while no commit is under way: the line goes out alone.
    committing = true;
    // Released during the write so that other threads can queue; committing stays true and keeps
    // them from writing at the same time.
    lock.unlock();
    const bool result = writeUnderFlag(&record, 1);
    lock.lock();
    handOnCommit();
    return result;
  }
  Pending mine;
  mine.record = record;
  queue.push_back(&mine);
  // A commit takes a few system calls: waiting that long awake is cheaper
  // than being put to sleep and woken for every line.
  lock.unlock();
  for (int spin = 0; spin < kCommitSpins; ++spin) {
    // The acquire pairs with the release store in commitQueued, which makes the result written
    // before it visible without the mutex.
    if (mine.done.load(std::memory_order_acquire)) return mine.result;
    if (mine.leads.load(std::memory_order_acquire)) break;
    PauseBriefly();
  }
  lock.lock();
  // The predicate covers a signal that came during the spin, when nobody was sleeping, as well as
  // spurious wake-ups.
  mine.wake.wait(lock, [&] { return mine.done.load() || mine.leads.load(); });
  if (mine.done.load()) return mine.result;
  commitQueued(lock, mine);
  return mine.result;
}

bool Logger::writeUnderFlag(const vorb::QueuedRecord* records, size_t count) {
  // Nothing may escape before the waiters are told: they would wait forever.
  try {
    if (!flag->startFileOperation()) return false;
    bool written = true;
    try {
      core->logRecords(kIdentifier, records, count);
    } catch (...) {
      written = false;  // the lines are lost; the flag is given back all the same
    }
    // endFileOperation stands first so that it runs even when the lines were lost; with the
    // operands swapped, a failed write would leave the flag raised.
    return flag->endFileOperation() && written;
  } catch (...) {
    return false;
  }
}

// Called with the lock held by the thread at the head of the queue, so mine is part of the group.
// The members group and groupRecords are used without the lock because only the current leader
// touches them.
void Logger::commitQueued(std::unique_lock<std::mutex>& lock, Pending& mine) {
  group.swap(queue);
  lock.unlock();
  bool result = false;
  try {
    const vorb::QueuedRecord* records = &group.front()->record;
    if (group.size() > 1) {
      groupRecords.clear();
      for (const Pending* pending : group) groupRecords.push_back(pending->record);
      records = groupRecords.data();
    }
    result = writeUnderFlag(records, group.size());
  } catch (...) {
    result = false;  // the records could not be gathered
  }
  lock.lock();
  for (Pending* pending : group) {
    pending->result = result;
    // The leader is awake and reads its own result after this returns.
    if (pending == &mine) continue;
    pending->wake.notify_one();
    // Must be the last access to pending. Its owner may be spinning without the mutex, and once it
    // sees done it returns and the record's stack frame is gone, so the notification has to come
    // earlier. A sleeping owner still sees the store, as it needs the mutex to recheck.
    pending->done.store(true, std::memory_order_release);
  }
  group.clear();
  handOnCommit();
}

// Needs queueMutex held. With waiters present, committing stays true while the turn passes, so a
// newly arriving thread queues behind them instead of starting a second commit.
void Logger::handOnCommit() {
  if (queue.empty()) {
    committing = false;
    return;
  }
  queue.front()->wake.notify_one();
  queue.front()->leads.store(true, std::memory_order_release);
}

// Consults no gate. A message holding a line feed goes on with the two characters "\n" in its
// place, so it stays on one line.
void Logger::logSimpleMessage(const char* text) {
  vorb::Log_Level level = vorb::INFO;
  std::string componentText, message;
  parseMessageFromSwf(text, level, componentText, message);
  // The whole text is the caller's: its message is escaped like an argument.
  std::string escaped;
  vorb::AppendLogEscaped(escaped, message);
  sendWithFields(level, componentText.c_str(), escaped.c_str());
}

// "WARN|||Net|||lost|||again" gives WARN, component "Net" and message "lost|||again", as only the
// first two separators count. "WARN|||lost" has no component, and a text without a separator is
// all message at INFO. Null gives empty texts.
void Logger::parseMessageFromSwf(const char* text, vorb::Log_Level& level,
                                 std::string& componentText, std::string& message) {
  level = vorb::INFO;
  componentText.clear();
  message.clear();
  if (text == nullptr) return;
  std::string whole = text;
  size_t first = whole.find(kSeparator);
  if (first == std::string::npos) {
    message = whole;
    return;
  }
  level = LevelOfWord(whole.substr(0, first));
  size_t rest = first + std::strlen(kSeparator);
  size_t second = whole.find(kSeparator, rest);
  if (second == std::string::npos) {
    message = whole.substr(rest);
    return;
  }
  componentText = whole.substr(rest, second - rest);
  message = whole.substr(second + std::strlen(kSeparator));
}

int Logger::getLogMessage(char* buffer, unsigned long size, const char* format,
                          va_list* arguments) {
  return vorb::getLogMessage(buffer, size, format, arguments);
}

vorb::Log_Level Logger::getCurrentLogLevel() { return target->getLogLevel(); }

char* Logger::getCurrentTime() {
  // One buffer per thread: the returned text holds until the same thread calls again. ctime_r
  // needs at least 26 bytes and ends its text with a newline, which is removed below.
  thread_local char buffer[64];
  time_t now = time(nullptr);
  if (ctime_r(&now, buffer) == nullptr) {
    buffer[0] = '\0';
    return buffer;
  }
  size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') buffer[length - 1] = '\0';
  return buffer;
}

bool Logger::GetNativeStringFromString(const std::string& in, std::string& out) {
  out = in;
  return true;
}

bool Logger::finalize() { return true; }

void Logger::logit(vorb::Log_Level level, const char* a, const char* b, const char* format,
                   va_list arguments) {
  // Keeps the session id and sub-domain strings alive for the whole call to the core.
  std::shared_ptr<const Texts> held = currentTexts();
  core->log(targetIdentifier.c_str(), level, held->sessionId.c_str(), domain.c_str(),
            held->subDomain.c_str(), component.c_str(), a, b, format, arguments, 0);
}
