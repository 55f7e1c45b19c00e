/*
 * Drops each notification on Linux and hands out the poster in use: the installed one, or a static
 * object that does nothing while the slot holds null.
 */
#include "platform/desktop/NotificationPoster.h"

#include "platform/desktop/ServiceSlot.h"

namespace platform {
namespace {

class LinuxNotificationPoster : public NotificationPoster {
 public:
  void Post(const std::string&, const std::string&) override {}
};

}  // namespace

NotificationPoster& NotificationPoster::Current() {
  static LinuxNotificationPoster onLinux;
  return ServiceSlot<NotificationPoster>::Get(onLinux);
}

void NotificationPoster::Install(NotificationPoster* poster) {
  ServiceSlot<NotificationPoster>::Install(poster);
}

}  // namespace platform
