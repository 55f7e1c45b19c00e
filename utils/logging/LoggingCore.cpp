/*
 * Keeps a map from identifier to the targets filed under it and passes records on to them in
 * filing order. Both log forms end in dispatch, one handing over a pointer to its copied argument
 * list, the other null, while logRecords walks the same map for finished records. Registration
 * changes the map with no lock of its own, so it must not overlap with logging.
 */
#include "utils/logging/LoggingCore.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "utils/logging/LogTargetBase.h"
#include "utils/logging/LoggingSupport.h"

namespace vorb {

LoggingCore* LoggingCore::getInstance() {
  static LoggingCore instance;
  return &instance;
}

bool LoggingCore::registerTarget(LogTargetBase* target) {
  if (target == nullptr) return false;
  // Readiness is asked before the lookup, so a target already filed can still get false here while
  // its entry stays.
  if (!target->onRegisterTarget()) return false;
  auto entry = registry.find(target->getIdentifier());
  if (entry == registry.end()) {
    target->incrementRefCount();
    registry.emplace(target->getIdentifier(), std::vector<LogTargetBase*>{target});
    return true;
  }
  std::vector<LogTargetBase*>& targets = entry->second;
  if (std::find(targets.begin(), targets.end(), target) != targets.end()) return true;
  // The count rises once per filing, not per call, to match the single decrement in
  // unregisterTarget.
  target->incrementRefCount();
  targets.push_back(target);
  return true;
}

bool LoggingCore::unregisterTarget(LogTargetBase* target) {
  if (target == nullptr) return false;
  auto entry = registry.find(target->getIdentifier());
  if (entry == registry.end()) return true;
  std::vector<LogTargetBase*>& targets = entry->second;
  auto filed = std::find(targets.begin(), targets.end(), target);
  if (filed == targets.end()) return false;
  bool result = true;
  target->decrementRefCount();
  if (target->getRefCount() == 0) result = target->onUnregisterTarget();
  // The target is taken out even when onUnregisterTarget answered false. Dropping an emptied list
  // makes a later call under that identifier return true at the lookup.
  targets.erase(filed);
  if (targets.empty()) registry.erase(entry);
  return result;
}

void LoggingCore::dispatch(const char* identifier, Log_Level level, const char* sessionId,
                           const char* domain, const char* subDomain, const char* component,
                           const char* a, const char* b, const char* format, va_list* arguments,
                           unsigned long long timeMs) {
  if (identifier == nullptr) return;
  auto entry = registry.find(std::string_view(identifier));
  if (entry == registry.end()) return;
  for (LogTargetBase* target : entry->second)
    target->writeLog(level, sessionId, domain, subDomain, component, a, b, format, arguments,
                     timeMs);
}

void LoggingCore::log(const char* identifier, Log_Level level, const char* sessionId,
                      const char* domain, const char* subDomain, const char* component,
                      const char* a, const char* b, const char* format, va_list arguments,
                      unsigned long long timeMs) {
  // Where va_list is an array type, the parameter has decayed to a pointer and its address is no
  // va_list*; the local copy gives dispatch a proper one.
  va_list copy;
  va_copy(copy, arguments);
  dispatch(identifier, level, sessionId, domain, subDomain, component, a, b, format, &copy, timeMs);
  va_end(copy);
}

void LoggingCore::log(const char* identifier, Log_Level level, const char* sessionId,
                      const char* domain, const char* subDomain, const char* component,
                      const char* a, const char* b, const char* format, unsigned long long timeMs) {
  dispatch(identifier, level, sessionId, domain, subDomain, component, a, b, format, nullptr,
           timeMs);
}

void LoggingCore::logRecords(const char* identifier, const QueuedRecord* records, size_t count) {
  if (identifier == nullptr || count == 0) return;
  auto entry = registry.find(std::string_view(identifier));
  if (entry == registry.end()) return;
  for (LogTargetBase* target : entry->second) target->writeRecords(records, count);
}

std::string LoggingCore::generateSessionId() {
  srand(static_cast<unsigned>(time(nullptr)));
  int first = rand() % 10;
  // A zero is redrawn at most ten times and then replaced by 2, so the number lies between 10000
  // and 99999. A first digit 3 followed by 0, 4, 1, 7 grows through 30, 304 and 3041 to 30417.
  for (int redraw = 0; first == 0 && redraw < 10; ++redraw) first = rand() % 10;
  if (first == 0) first = 2;
  int number = first;
  for (int digit = 0; digit < 4; ++digit) number = number * 10 + rand() % 10;
  return getStringFromInt(number);
}

}  // namespace vorb
