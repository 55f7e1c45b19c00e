#include "utils/logging/VorbLogger.h"

#include "utils/logging/LoggingCore.h"

namespace vorb {
namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Null is tested first because assigning a null pointer to a std::string is undefined. An empty
// text is not null: it clears the field and gives true.
bool Assign(std::string& field, const char* text) {
  if (text == nullptr) return false;
  field = text;
  return true;
}

}  // namespace

Logger::Logger(const char* targetIdentifierText, const char* sessionIdText, const char* domainText,
               const char* subDomainText, const char* componentText)
    : core(LoggingCore::getInstance()) {
  Assign(targetIdentifier, targetIdentifierText);
  Assign(sessionId, sessionIdText);
  Assign(domain, domainText);
  Assign(subDomain, subDomainText);
  Assign(component, componentText);
}

Logger::Logger(const char* targetIdentifierText)
    : Logger(targetIdentifierText, nullptr, nullptr, nullptr, nullptr) {}

void Logger::send(Log_Level level, const char* componentText, const char* a, const char* b,
                  const char* format, va_list arguments) {
  core->log(targetIdentifier.c_str(), level, sessionId.c_str(), domain.c_str(), subDomain.c_str(),
            componentText, a, b, format, arguments, 0);
}

#define VORB_GATHER_AND_LOGIT(level, a, b) \
  do {                                     \
    if (format == nullptr) return;         \
    va_list arguments;                     \
    va_start(arguments, format);           \
    logit(level, a, b, format, arguments); \
    va_end(arguments);                     \
  } while (0)

void Logger::trace(const char* format, ...) { VORB_GATHER_AND_LOGIT(TRACE, "", ""); }
void Logger::debug(const char* format, ...) { VORB_GATHER_AND_LOGIT(DEBUG, "", ""); }
void Logger::info(const char* format, ...) { VORB_GATHER_AND_LOGIT(INFO, "", ""); }
void Logger::warn(const char* code, const char* format, ...) {
  // For example, warn("E7", "n=%d", 3) reaches logit as WARN, "E7", "", "n=%d" and a list holding
  // 3.
  VORB_GATHER_AND_LOGIT(WARN, OrEmpty(code), "");
}
void Logger::error(const char* code, const char* format, ...) {
  VORB_GATHER_AND_LOGIT(ERROR, OrEmpty(code), "");
}
void Logger::fatal(const char* code, const char* format, ...) {
  VORB_GATHER_AND_LOGIT(FATAL, OrEmpty(code), "");
}
void Logger::log(Log_Level level, const char* a, const char* b, const char* format, ...) {
  VORB_GATHER_AND_LOGIT(level, OrEmpty(a), OrEmpty(b));
}

#undef VORB_GATHER_AND_LOGIT

void Logger::logit(Log_Level level, const char* a, const char* b, const char* format,
                   va_list arguments) {
  send(level, component.c_str(), a, b, format, arguments);
}

#define VORB_SEND_COMPONENT(level, code)                       \
  do {                                                         \
    if (componentText == nullptr || format == nullptr) return; \
    va_list arguments;                                         \
    va_start(arguments, format);                               \
    send(level, componentText, code, "", format, arguments);   \
    va_end(arguments);                                         \
  } while (0)

void Logger::logTrace(const char* componentText, const char* format, ...) {
  VORB_SEND_COMPONENT(TRACE, "");
}
void Logger::logDebug(const char* componentText, const char* format, ...) {
  VORB_SEND_COMPONENT(DEBUG, "");
}
void Logger::logInfo(const char* componentText, const char* format, ...) {
  VORB_SEND_COMPONENT(INFO, "");
}

#define VORB_SEND_COMPONENT_CODE(level) \
  do {                                  \
    if (code == nullptr) return;        \
    VORB_SEND_COMPONENT(level, code);   \
  } while (0)

void Logger::logWarn(const char* componentText, const char* code, const char* format, ...) {
  VORB_SEND_COMPONENT_CODE(WARN);
}
void Logger::logError(const char* componentText, const char* code, const char* format, ...) {
  VORB_SEND_COMPONENT_CODE(ERROR);
}
void Logger::logFatal(const char* componentText, const char* code, const char* format, ...) {
  VORB_SEND_COMPONENT_CODE(FATAL);
}

#undef VORB_SEND_COMPONENT_CODE
#undef VORB_SEND_COMPONENT

// Takes the component from the caller instead of the stored field, and bypasses any logit
// override.
void Logger::_sendToRegisteredTarget(Log_Level level, const char* a, const char* b,
                                     const char* componentText, const char* format,
                                     va_list arguments) {
  send(level, componentText, a, b, format, arguments);
}

bool Logger::setTargetIdentifier(const char* text) { return Assign(targetIdentifier, text); }
bool Logger::setSessionId(const char* text) { return Assign(sessionId, text); }
bool Logger::setDomain(const char* text) { return Assign(domain, text); }
bool Logger::setSubDomain(const char* text) { return Assign(subDomain, text); }
bool Logger::setComponent(const char* text) { return Assign(component, text); }

}  // namespace vorb
