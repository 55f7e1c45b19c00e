#include "utils/files/DiskImageTool.h"

#include <utility>

#include "platform/paths/PathRules.h"
#include "platform/process/ProcessRunner.h"
#include "platform/process/ToolPaths.h"
#include "utils/xml/PropertyList.h"

namespace VORBUtils {

bool RunDiskImageTool(const std::vector<std::string>& arguments, std::string* output) {
  platform::ProcessOptions options;
  options.captureOutput = output != nullptr;
  platform::ProcessResult result =
      platform::RunProcess(platform::HdiutilPath(), arguments, options);
  if (output != nullptr) *output = std::move(result.output);
  return result.succeeded();
}

std::string ListedMountPoint(const std::string& listing, const std::string& standardImagePath) {
  PropertyList info;
  if (!PropertyList::Parse(listing, info) || !info.isDictionary()) return "";
  const PropertyList* images = info.find("images");
  if (images == nullptr || !images->isArray()) return "";
  const PropertyList* image = nullptr;
  for (const PropertyList& candidate : images->items()) {
    const std::string* path = candidate.findString("image-path");
    // Only the listed path is standardised here; the caller must have standardised its own.
    if (path != nullptr && platform::StandardizingPath(*path) == standardImagePath) {
      image = &candidate;
      break;
    }
  }
  if (image == nullptr) return "";
  const PropertyList* entities = image->find("system-entities");
  if (entities == nullptr || !entities->isArray()) return "";
  for (const PropertyList& entity : entities->items()) {
    if (const std::string* mountPoint = entity.findString("mount-point")) return *mountPoint;
  }
  return "";
}

}  // namespace VORBUtils
