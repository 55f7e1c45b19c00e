/*
 * Supplies a folder hider that ignores its arguments and reports failure, and passes it to the
 * service slot as the default behind Current.
 */
#include "platform/desktop/FolderHider.h"

#include "platform/desktop/ServiceSlot.h"

namespace platform {
namespace {

class LinuxFolderHider : public FolderHider {
 public:
  bool SetHidden(const std::string&, bool) override { return false; }
};

}  // namespace

FolderHider& FolderHider::Current() {
  static LinuxFolderHider onLinux;
  return ServiceSlot<FolderHider>::Get(onLinux);
}

void FolderHider::Install(FolderHider* hider) { ServiceSlot<FolderHider>::Install(hider); }

}  // namespace platform
