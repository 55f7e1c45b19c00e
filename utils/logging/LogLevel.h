#pragma once
// vorb::Log_Level: the severity scale of every log line of the system. The
// host's log callback uses the same numbers. A higher value is more severe; a
// target writes a record whose level is at least its own. Values outside the
// list may be passed through and are shown as "ALL" in a log file.

namespace vorb {

enum Log_Level : int {
  TRACE = 10,
  DEBUG = 20,
  INFO = 30,
  WARN = 40,
  ERROR = 50,
  FATAL = 60,
  NONE = 70,
};

}  // namespace vorb
