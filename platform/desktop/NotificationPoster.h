#pragma once
// NotificationPoster: posts a notification to every user session of the
// machine (a named event with an object text and no further information).
//
// On Linux nothing receives such notifications: Post returns at once and
// nobody is told. Tests install a fake that records what was posted.
//
// Thread-safe.

#include <string>

namespace platform {

class NotificationPoster {
 public:
  virtual ~NotificationPoster() = default;

  virtual void Post(const std::string& name, const std::string& object) = 0;

  static NotificationPoster& Current();
  static void Install(NotificationPoster* poster);  // null: the Linux one
};

}  // namespace platform
