#include "utils/native/NativeConversions.h"

#include <cstdio>

bool utilGetStringFromNativeString(const char* text, std::string& out) {
  out = text != nullptr ? text : "";
  return true;
}

bool utilGetNativeStringFromString(const std::string& in, std::string& out) {
  out = in;
  return true;
}

bool utilGetNativeStringFromInt(int value, std::string& out) {
  char text[16];
  int length = std::snprintf(text, sizeof text, "%d", value);
  out.assign(text, static_cast<size_t>(length));
  return true;
}
