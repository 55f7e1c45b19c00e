#include "utils/native/SystemInfo.h"

#include <sys/time.h>

#include <cstdlib>

#include "platform/system/OSVersion.h"
#include "utils/native/NativeLog.h"

bool utilGetCurrentOSVersion(os_version& version) {
  long major = 0, minor = 0, bugFix = 0;
  if (!platform::ParseVersionText(platform::OSVersionText(), major, minor, bugFix)) {
    Logger::getInstance()->logFatal(kNativeUtilsTag, "Unable to retrieve OS major version");
    return false;
  }
  Logger::getInstance()->logDebug(kNativeUtilsTag,
                                  "System OS Version - major = %ld, minor = %ld, bugFix = %ld",
                                  major, minor, bugFix);
  version.major = static_cast<int32_t>(major);
  version.minor = static_cast<int32_t>(minor);
  version.bugFix = static_cast<int32_t>(bugFix);
  return true;
}

bool utilGetOSVersionFromOSVersionString(std::string text, os_version& version) {
  long pieces[3] = {0, 0, 0};
  int found = 0;
  size_t pos = 0;
  while (found < 3 && pos < text.size()) {
    size_t dot = text.find('.', pos);
    size_t end = dot == std::string::npos ? text.size() : dot;
    // An empty piece uses up no slot, so "10..4" gives 10, 4 and 0. The loop ends at three filled
    // slots, which leaves a fourth piece unread.
    if (end > pos) pieces[found++] = std::atol(text.substr(pos, end - pos).c_str());
    pos = end + 1;
  }
  version.major = static_cast<int32_t>(pieces[0]);
  version.minor = static_cast<int32_t>(pieces[1]);
  version.bugFix = static_cast<int32_t>(pieces[2]);
  return true;
}

int utilCompareOSVersion(os_version& a, os_version& b) {
  const int32_t left[3] = {a.major, a.minor, a.bugFix};
  const int32_t right[3] = {b.major, b.minor, b.bugFix};
  // The first part that differs decides: 10.15.0 against 11.2.0 gives -1 at the major number, and
  // the minor numbers are not compared.
  for (int i = 0; i < 3; ++i) {
    if (left[i] < right[i]) return -1;
    if (left[i] > right[i]) return 1;
  }
  return 0;
}

bool utilGetOSLanguage(std::string&) { return true; }

int utilGetIntFromString(const std::string& text) { return std::atoi(text.c_str()); }

long long utilGetLongLongFromString(const std::string& text) { return std::atoll(text.c_str()); }

int utilStringCompareCaseInsensitive(const char* a, const char* b) {
  // Bytes are read as unsigned, so those above 0x7F sort after ASCII whatever the sign of char.
  const auto* left = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const auto* right = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int{c}; };
  for (;; ++left, ++right) {
    int difference = lower(*left) - lower(*right);
    // A zero difference at a NUL means both texts end here. A shorter text stops the loop by its
    // own NUL: "ab" against "abc" gives 0 - 99 = -99, so neither text is read past its end.
    if (difference != 0 || *left == '\0') return difference;
  }
}

int64_t utilGetCurrTime() {
  struct timeval now;
  if (gettimeofday(&now, nullptr) != 0) {
    Logger::getInstance()->logError(kNativeUtilsTag,
                                    "Unable to get current time using gettimeofday");
    return 0;
  }
  return static_cast<int64_t>(now.tv_sec);
}
