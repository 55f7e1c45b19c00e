#pragma once
// vorb::QueuedRecord: one finished record that a thread hands to the file
// targets together with the records of other threads (the host-style log's
// group commit). Every text is the caller's and stays valid until the caller
// has been told that its record was written; any text may be null.
//
// A plain value, filled and read while the caller waits.

#include "utils/logging/LogLevel.h"

namespace vorb {

struct QueuedRecord {
  Log_Level level = INFO;
  const char* sessionId = nullptr;
  const char* domain = nullptr;
  const char* subDomain = nullptr;
  const char* component = nullptr;
  const char* a = nullptr;
  const char* b = nullptr;
  // The finished message, written as it stands.
  const char* message = nullptr;
  // The decimal id of the thread that logged the record.
  const char* threadId = nullptr;
};

}  // namespace vorb
