// KeyfoldOSUtilities: disk images through the disk-image tool, and the screen.
#include "applet/osutil/KeyfoldOSUtilities.h"
#include "platform/desktop/ScreenInfo.h"
#include "platform/paths/PathRules.h"
#include "platform/process/ToolPaths.h"
#include "utils/files/DiskImageTool.h"
#include "utils/xml/PropertyList.h"

namespace {

constexpr double kHighResolutionDotsPerInch = 144;

// The first "mount-point" among the "system-entities" of an "attach -plist"
// listing; false when the listing does not read.
bool AttachedMountPoint(const std::string& listing, std::string& mountPoint) {
  VORBUtils::PropertyList attached;
  // A listing that parses but whose top level is not a dictionary counts as unreadable, because
  // there is nothing to look the entities up in.
  if (!VORBUtils::PropertyList::Parse(listing, attached) || !attached.isDictionary()) return false;
  const VORBUtils::PropertyList* entities = attached.find("system-entities");
  if (entities == nullptr || !entities->isArray()) return false;
  // Entities without a mount point are passed over and the first one that has it ends the search.
  // When none has one, mountPoint keeps the caller's text and the result is still true, which is
  // why the caller empties it beforehand.
  for (const VORBUtils::PropertyList& entity : entities->items()) {
    if (const std::string* point = entity.findString("mount-point")) {
      mountPoint = *point;
      break;
    }
  }
  return true;
}

}  // namespace

bool KeyfoldOSUtilities::utilMountDmgAtPath(const std::string& image, std::string& wantedMountPoint,
                                            std::string& mountPoint, bool browse,
                                            bool& attachFailed) {
  std::vector<std::string> attach = {"attach",      platform::ToolOperand(image),
                                     "-noverify",   "-noautoopen",
                                     "-noautofsck", "-readonly",
                                     "-quiet"};
  if (!wantedMountPoint.empty()) {
    attach.push_back("-mountpoint");
    attach.push_back(platform::ToolOperand(wantedMountPoint));
  }
  if (!browse) attach.push_back("-nobrowse");
  attachFailed = !VORBUtils::RunDiskImageTool(attach);

  mountPoint = "";
  std::string listing;
  if (!VORBUtils::RunDiskImageTool({"attach", "-plist", platform::ToolOperand(image)}, &listing))
    return false;
  return AttachedMountPoint(listing, mountPoint);
}

bool KeyfoldOSUtilities::utilMountDmgAtPathNoBrowse(const std::string& image,
                                                    std::string& wantedMountPoint,
                                                    std::string& mountPoint, bool,
                                                    bool& newlyMounted) {
  if (VORBUtils::RunDiskImageTool({"attach", platform::ToolOperand(image), "-noverify",
                                   "-noautoopen", "-nobrowse", "-noautofsck", "-readonly", "-quiet",
                                   "-mountpoint", platform::ToolOperand(wantedMountPoint)})) {
    mountPoint = wantedMountPoint;
    newlyMounted = true;
    return !mountPoint.empty();
  }
  mountPoint = "";
  std::string listing;
  if (!VORBUtils::RunDiskImageTool({"info", "-plist"}, &listing)) return false;
  mountPoint = VORBUtils::ListedMountPoint(listing, platform::StandardizingPath(image));
  if (mountPoint.empty()) return false;
  newlyMounted = false;
  return true;
}

bool KeyfoldOSUtilities::utilUnmountDmgAtPath(const std::string& mountPoint) {
  return VORBUtils::RunDiskImageTool({"detach", platform::ToolOperand(mountPoint), "-quiet"});
}

bool KeyfoldOSUtilities::IsHiDPI() {
  std::optional<double> dotsPerInch = platform::ScreenInfo::Current().MainScreenDotsPerInch();
  // An unknown resolution counts as not high: no value gives false, 96 gives false, and exactly
  // 144 gives true.
  return dotsPerInch && *dotsPerInch >= kHighResolutionDotsPerInch;
}
