/*
 * Filters a folder's entries down to those that are folders, and joins the components of a
 * displayed path into one text. Both build on lists from the platform layer and touch the caller's
 * output only after that list was obtained.
 */
#include "utils/native/FolderNames.h"

#include "platform/files/FolderListing.h"
#include "platform/paths/PathRules.h"
#include "platform/volumes/Volumes.h"
#include "utils/native/PathExistence.h"

bool utilGetSubFolderList(const std::string& path, std::vector<std::string>& names) {
  if (!utilFolderExitsAtPath(path)) return false;
  std::vector<std::string> entries;
  if (platform::ListFolderNames(path, platform::NameOrder::kAsStored, entries) != 0) return false;
  for (const std::string& name : entries) {
    // Entry names are relative to `path`, so each is joined to it before the test; otherwise the
    // process's working folder would be searched.
    if (utilFolderExitsAtPath(platform::AppendingPathComponent(path, name))) names.push_back(name);
  }
  return true;
}

bool utilGetDisplayNameForFolderPath(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  std::vector<std::string> components;
  if (platform::DisplayComponentsOfPath(path, components) != 0 || components.empty()) return false;
  std::string display;
  for (const std::string& component : components)
    display = display.empty() ? component : platform::AppendingPathComponent(display, component);
  out = display;
  return true;
}
