#pragma once
// ScreenInfo: what the desktop tells of the main screen.
//
// On Linux the library asks no display server: the resolution is unknown, so
// nothing counts as a high-resolution screen. Tests install a fake.
//
// Thread-safe.

#include <optional>

namespace platform {

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;

  // The main screen's horizontal device resolution in dots per inch, or
  // nothing when it is not known.
  virtual std::optional<double> MainScreenDotsPerInch() = 0;

  static ScreenInfo& Current();
  static void Install(ScreenInfo* screen);  // null: the Linux one
};

}  // namespace platform
