#include "utils/files/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/DesktopOpener.h"
#include "platform/desktop/FolderHider.h"
#include "platform/files/FileContent.h"
#include "platform/files/FileEntries.h"
#include "platform/files/FileTree.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/FolderListing.h"
#include "platform/paths/PathRules.h"
#include "platform/process/ProcessRunner.h"
#include "platform/process/ToolPaths.h"
#include "platform/system/ErrorText.h"
#include "platform/text/Utf16.h"
#include "platform/text/Utf8.h"
#include "platform/volumes/Volumes.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/StringUtils.h"

namespace VORBUtils {
namespace {

constexpr const char* kClassName = "FileUtils";

// The names in the folder at path, without "." and "..", in byte order;
// nothing when it cannot be read.
std::optional<std::vector<std::string>> EntryNames(const std::string& path) {
  std::vector<std::string> names;
  if (platform::ListFolderNames(path, platform::NameOrder::kByteOrder, names) != 0)
    return std::nullopt;
  return names;
}

// Lists folder as the enumeration of the folder listings: every entry, depth
// first, when recursive, else the top level's non-folders. `keep` filters by
// the path relative to folder.
void ListFolder(const std::string& folder, std::vector<std::string>& paths, bool recursive,
                const std::function<bool(const std::string&)>& keep) {
  for (const std::string& relative : platform::ListEntriesBelow(folder, recursive ? INT_MAX : 0)) {
    std::string full = folder;
    FileUtils::AppendPath(full, relative, nullptr);
    if (!recursive) {
      // The status is that of the entry itself, so a link to a folder stays in the list, as does
      // an entry whose status cannot be read.
      std::optional<struct stat> info = platform::EntryStatus(full);
      if (info && S_ISDIR(info->st_mode)) continue;
    }
    if (keep(relative)) paths.push_back(full);
  }
}

// Sets the mode of the item itself; a link there fails (EOPNOTSUPP). Needs no
// read permission on the item.
bool SetModeWithoutFollowing(const std::string& path, mode_t mode) {
  return platform::SetEntryMode(path, mode) == 0;
}

// True when the existing folder `inner` is `outer` or lies below it, links
// resolved.
bool LiesWithin(const std::string& inner, const std::string& outer) {
  std::optional<std::string> innerPath = platform::ResolvedPath(inner);
  std::optional<std::string> outerPath = platform::ResolvedPath(outer);
  // A path that does not resolve counts as not within, so both folders must exist for the answer
  // to mean anything.
  if (!innerPath || !outerPath) return false;
  const std::string& resolvedInner = *innerPath;
  const std::string& resolvedOuter = *outerPath;
  // The root is handled apart because adding "/" to it would give "//", which is not how a
  // resolved path begins.
  if (resolvedOuter == "/" || resolvedInner == resolvedOuter) return true;
  // The added slash keeps out siblings that share a prefix. With outer "/a/b" five characters are
  // compared: "/a/b/c" gives "/a/b/" and matches, "/a/bc" gives "/a/bc" and does not.
  return resolvedInner.compare(0, resolvedOuter.size() + 1, resolvedOuter + "/") == 0;
}

// Copies the item at source to destination, which must not exist: a folder
// with everything below it, a file with its content, a link as a link; modes
// are kept. Partial copies of a folder are left where a step fails.
bool CopyItem(const std::string& source, const std::string& destination) {
  std::optional<struct stat> info = platform::EntryStatus(source);
  if (!info) return false;
  // A link to a folder takes this branch as well, because the status is the link's own; the walk
  // therefore does not leave the source tree through links.
  if (!S_ISDIR(info->st_mode)) return platform::CopyFileItem(source, destination) == 0;
  // The new folder starts as 0700 so that it can be filled even when the source is read-only, say
  // 0555. Its real mode has to wait until the last entry is in.
  if (platform::MakeFolder(destination, 0700) != 0) return false;
  // The names are read after the destination was made, so a destination inside the source could
  // turn up among them. CopyFileFromSourceToDestination rules that case out before it calls.
  std::optional<std::vector<std::string>> names = EntryNames(source);
  if (!names) return false;
  for (const std::string& name : *names) {
    if (!CopyItem(source + "/" + name, destination + "/" + name)) return false;
  }
  // The mask keeps the permission, set-ID and sticky bits and drops the file type: 040755 becomes
  // 0755.
  return SetModeWithoutFollowing(destination, info->st_mode & 07777);
}

}  // namespace

// --- Paths -------------------------------------------------------------------

bool FileUtils::AppendPath(std::string& path, const std::string& component, void* /*logger*/) {
  // Joins with one slash whatever the component starts with: "/a" and "//b" give "/a/b", and so do
  // "/a/" and "b". A component of slashes alone only makes the path end in one. An empty path or
  // component is refused and the path stays as it was.
  if (path.empty() || component.empty()) return false;
  size_t tail = component.find_first_not_of('/');
  if (path.back() != '/') path += '/';
  if (tail != std::string::npos) path.append(component, tail, std::string::npos);
  return true;
}

bool FileUtils::RemoveSeparatorAtEnd(std::string& path) {
  if (path.empty()) return false;
  // All slashes at the end go, not just one: "/a//" becomes "/a". A path made of slashes alone
  // becomes empty. The result is true even when there was nothing to remove.
  size_t last = path.find_last_not_of('/');
  path.erase(last == std::string::npos ? 0 : last + 1);
  return true;
}

bool FileUtils::GetParentDirectory(std::string& path) {
  if (path.empty()) return false;
  path = platform::PosixDirName(path);
  return true;
}

bool FileUtils::GetFileNameFromPath(const std::string& path, std::string& name, void* /*logger*/) {
  // The name is written only when the path has a slash: "/a/b.txt" gives "b.txt" and "/a/" gives
  // an empty name. For a bare "b.txt" the caller's value stays, so it should be set beforehand.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) name = path.substr(slash + 1);
  return true;
}

bool FileUtils::ConvertPathToOSPath(std::string& path) {
  // Backslashes are turned first so that the standardising step sees them as separators. This also
  // changes a backslash that is part of a POSIX file name.
  path = platform::StandardizingPath(StringUtils::StringFindAndReplace<char>(path, "\\", "/"));
  return true;
}

bool FileUtils::getAbsoluteFilePath(const std::string& path, std::string& absolute) {
  std::optional<std::string> resolved = platform::ResolvedPath(path);
  if (!resolved) {
    // The caller gets its own path back when it does not resolve; only the result tells the two
    // cases apart.
    absolute = path;
    return false;
  }
  absolute = *resolved;
  return true;
}

// --- Tests and sizes ---------------------------------------------------------

bool FileUtils::PathExists(const std::string& path, void* logger) {
  bool isDirectory = false;
  return PathExists(path, isDirectory, logger);
}

bool FileUtils::PathExists(const std::string& path, bool& isDirectory, void* /*logger*/) {
  std::optional<struct stat> info = platform::TargetStatus(path);
  // Set on every call, to false when nothing is there, so callers need not rely on its earlier
  // value.
  isDirectory = info && S_ISDIR(info->st_mode);
  return info.has_value();
}

bool FileUtils::isDirectoryEmpty(const std::string& path) {
  if (path.empty()) return false;
  std::optional<std::vector<std::string>> names = EntryNames(path);
  if (!names) return false;
  // A lone ".DS_Store", which the Finder leaves behind, does not make a folder count as filled. A
  // folder that cannot be read gives false above, the same answer as a filled one.
  return names->empty() || (names->size() == 1 && names->front() == ".DS_Store");
}

bool FileUtils::GetFileSize(const std::string& path, uint64_t& size) {
  // Cleared first so that a failed call leaves 0. For a link the size is that of the link, not of
  // the file it points to.
  size = 0;
  std::optional<struct stat> info = platform::EntryStatus(path);
  if (!info) return false;
  size = static_cast<uint64_t>(info->st_size);
  return true;
}

bool FileUtils::isPathANetworkDrive(const std::string& path) {
  if (path.empty()) return false;
  platform::MountEntry mount;
  // False also covers a path whose mount cannot be found; unlike getVolumeMountPoint, this does
  // not try the parent folders.
  if (platform::MountOfPath(path, mount) != 0) return false;
  return platform::IsNetworkFileSystemType(mount.fileSystemType);
}

bool FileUtils::GetVolumeNameOfPath(const std::string& path, std::string& name, void* /*logger*/) {
  if (path.empty()) return false;
  std::string mountPoint;
  // Going through the mount point lets this work for a path that does not exist yet, since the
  // search climbs to an existing folder.
  if (!getVolumeMountPoint(path, mountPoint)) return false;
  name = platform::VolumeNameOfMountPoint(mountPoint);
  return true;
}

bool FileUtils::getVolumeMountPoint(const std::string& path, std::string& mountPoint) {
  // Only absolute paths are taken, because the climb below has to be able to end at the root.
  if (path.empty() || path[0] != '/') return false;
  std::string probe = path;
  // Climbs until a folder answers. For "/Volumes/X/new/file" with no "new" there, the probes are
  // the full path, "/Volumes/X/new" and then "/Volumes/X", whose mount is the result.
  for (;;) {
    platform::MountEntry mount;
    int error = platform::MountOfPath(probe, mount);
    if (error == 0) {
      mountPoint = mount.mountPoint;
      return true;
    }
    // Only a missing or overlong path can be cured by shortening it; any other error ends the
    // search.
    if (error != ENOENT && error != ENAMETOOLONG) return false;
    std::string parent = platform::DeletingLastPathComponent(probe);
    // A parent equal to the path means there is nothing left to cut off; without this test the
    // loop would not end.
    if (parent == probe) return false;
    probe = parent;
  }
}

// --- Folders -----------------------------------------------------------------

bool FileUtils::CreateDirectoryAtPath(const std::string& path, bool inheritOwner, void* logger) {
  bool isDirectory = false;
  // An existing folder is a success and keeps its mode and owner; any other item at the path is a
  // failure.
  if (PathExists(path, isDirectory, logger)) return isDirectory;
  if (path.empty()) return false;
  std::string parent = platform::PosixDirName(path);
  // Parents are made first, from the nearest existing one down: with only "/a" present, "/a/b/c"
  // makes "/a/b" and then "/a/b/c". Each new level goes through the same mode and owner steps.
  if (!CreateDirectoryAtPath(parent, inheritOwner, logger)) return false;
  if (int error = platform::MakeFolder(path, 0775)) {
    // Another process may have made it in the meantime.
    return error == EEXIST && PathExists(path, isDirectory, logger) && isDirectory;
  }
  if (!inheritOwner) return true;
  // The umask can take bits from a mode given at creation, as 022 turns 0775 into 0755, so the
  // mode is set again. If that fails, this folder is removed, but parents made on the way stay.
  if (!SetModeWithoutFollowing(path, 0775)) {
    static_cast<void>(platform::RemoveFolder(path));
    return false;
  }
  std::optional<struct stat> parentInfo = platform::EntryStatus(parent);
  // A link's own owner need not be that of the folder it leads to, so nothing is handed on from a
  // link.
  if (parentInfo && !S_ISLNK(parentInfo->st_mode)) {
    // The owner is handed on where the process may; the folder stands either way.
    static_cast<void>(platform::SetEntryOwner(path, parentInfo->st_uid, parentInfo->st_gid));
  }
  return true;
}

bool FileUtils::DeleteDirectoryAtPath(const std::string& path, std::string& /*text*/,
                                      bool recursive, bool /*flag*/, void* logger,
                                      bool logSuccess) {
  if (path.empty()) return false;
  if (!recursive) {
    std::optional<std::vector<std::string>> names = EntryNames(path);
    if (names && !names->empty()) return false;
  }
  if (int error = platform::RemoveTree(path)) {
    UtilityLog(logger, vorb::WARN, kClassName, "Failed to remove file. Error: %s",
               platform::ErrorText(error).c_str());
    return false;
  }
  if (logSuccess) {
    UtilityLog(logger, vorb::INFO, kClassName,
               "Successfully deleted directory from path: %s. Recursive: %d", path.c_str(),
               recursive ? 1 : 0);
  }
  return true;
}

bool FileUtils::utilCopySrcFolderToDstFolder(const std::string& source,
                                             const std::string& destination, bool /*flag*/) {
  const std::string ditto = platform::DittoPath();
  bool sourceIsFolder = false;
  if (!PathExists(ditto, nullptr) || !PathExists(source, sourceIsFolder, nullptr) ||
      !sourceIsFolder)
    return false;
  return platform::RunProcess(
             ditto, {"--noqtn", platform::ToolOperand(source), platform::ToolOperand(destination)})
      .succeeded();
}

bool FileUtils::GetFilePathsAtPath(const std::string& folder, std::vector<std::string>& paths,
                                   bool recursive, void* /*logger*/) {
  ListFolder(folder, paths, recursive, [](const std::string&) { return true; });
  return true;
}

bool FileUtils::GetFilePathsWithExtensionAtPath(const std::string& folder,
                                                const std::string& extension,
                                                std::vector<std::string>& paths, bool recursive,
                                                void* /*logger*/) {
  const std::string suffix =
      !extension.empty() && extension[0] == '.' ? extension : "." + extension;
  ListFolder(folder, paths, recursive, [&suffix](const std::string& relative) {
    return relative.size() > suffix.size() &&
           relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
  return true;
}

namespace {

// The folder at path, for the hide and open operations: false, with their
// line, when there is none.
bool FolderIsThere(const std::string& path, void* logger) {
  bool isDirectory = false;
  if (FileUtils::PathExists(path, isDirectory, logger) && isDirectory) return true;
  UtilityLog(logger, vorb::WARN, kClassName, "Directory to open not present at location '%s'",
             path.c_str());
  return false;
}

bool SetHiddenFlag(const std::string& path, bool hidden, void* logger) {
  if (!FolderIsThere(path, logger)) return false;
  if (!platform::TargetStatus(path)) return false;
  // Where the file system has no hidden flag the folder stays as it is.
  platform::FolderHider::Current().SetHidden(path, hidden);
  // True says that the folder was there, not that its flag changed.
  return true;
}

}  // namespace

bool FileUtils::HideDirectoryAtPath(const std::string& path, void* logger) {
  return SetHiddenFlag(path, true, logger);
}

bool FileUtils::UnHideDirectoryAtPath(const std::string& path, void* logger) {
  return SetHiddenFlag(path, false, logger);
}

bool FileUtils::OpenDirectoryAtPath(const std::string& path, void* logger) {
  if (!FolderIsThere(path, logger)) return false;
  std::string absolute = path;
  if (absolute[0] != '/') {
    // Called with a null buffer, getcwd allocates the text, so it has to be released with free. If
    // it fails, the path goes on in its relative form.
    std::unique_ptr<char, decltype(&free)> workingFolder(getcwd(nullptr, 0), &free);
    if (workingFolder) absolute = platform::AppendingPathComponent(workingFolder.get(), path);
  }
  // The desktop's answer is not the caller's business.
  platform::DesktopOpener::Current().OpenFolder(absolute);
  return true;
}

// --- Files -------------------------------------------------------------------

bool FileUtils::RenamePathToPath(const std::string& from, const std::string& to, bool /*flag*/,
                                 void* logger) {
  int error = platform::RenameEntry(from, to);
  if (error == 0) return true;
  UtilityLog(logger, vorb::ERROR, kClassName,
             "Failed to rename Error code (%d:%s) the directory from %s to %s.", error,
             platform::ErrorText(error).c_str(), from.c_str(), to.c_str());
  return false;
}

bool FileUtils::CreateFileWithContentAtPath(const std::string& path, const std::string& content,
                                            void* /*logger*/) {
  if (path.empty()) return false;
  return platform::WriteFileAtomically(path, content.data(), content.size()) == 0;
}

bool FileUtils::LoadContentOfFileAtPath(const std::string& path, std::string& content,
                                        void* logger) {
  if (!PathExists(path, logger)) return false;
  std::string bytes;
  if (platform::ReadWholeFile(path, bytes) != 0) return false;
  if (platform::IsValidUtf8(bytes)) {
    content = std::move(bytes);
    return true;
  }
  std::optional<std::string> text = platform::Utf16ToUtf8(bytes.data(), bytes.size());
  if (!text) return false;
  content = std::move(*text);
  return true;
}

bool FileUtils::LoadContentOfFileAtPath(const std::string& path, unsigned long maxBytes,
                                        std::vector<char>& content, void* /*logger*/) {
  // Unlike the text overload, this one empties the content before reading, so a failure leaves
  // nothing in it. The bytes are passed on undecoded and without a terminator.
  content.clear();
  std::string bytes;
  if (platform::ReadFileStart(path, maxBytes, bytes) != 0) return false;
  content.assign(bytes.begin(), bytes.end());
  return true;
}

bool FileUtils::DeleteFileAtPath(const std::string& path, bool /*flag*/, void* logger) {
  // Nothing at the path counts as deleted, so the copy below can call this without testing the
  // destination first.
  if (!PathExists(path, logger)) return true;
  return platform::RemoveEntry(path) == 0;
}

bool FileUtils::CopyFileFromSourceToDestination(const std::string& source,
                                                const std::string& destination, bool overwrite,
                                                bool /*flag1*/, bool /*flag2*/, void* logger) {
  bool sourceIsFolder = false;
  if (overwrite && PathExists(source, sourceIsFolder, logger) && !sourceIsFolder &&
      !DeleteFileAtPath(destination, false, logger)) {
    UtilityLog(logger, vorb::ERROR, kClassName, "Unable to delete destination file '%s'.",
               destination.c_str());
    return false;
  }
  const std::string destinationFolder = platform::PosixDirName(destination);
  CreateDirectoryAtPath(destinationFolder, false, logger);
  // A folder copied into itself would meet its own copy again and again.
  std::optional<struct stat> info = platform::EntryStatus(source);
  bool intoItself = info && S_ISDIR(info->st_mode) && LiesWithin(destinationFolder, source);
  if (!intoItself && CopyItem(source, destination)) return true;
  UtilityLog(logger, vorb::ERROR, kClassName,
             "Error Failed to copy src file '%s' to dst file '%s'.", source.c_str(),
             destination.c_str());
  return false;
}

bool FileUtils::SetMode(const std::string& path, int mode) {
  // The mode applies to the entry itself, so a link at the path gives false.
  return SetModeWithoutFollowing(path, static_cast<mode_t>(mode));
}

bool FileUtils::FlushFileBuffers(const std::string& /*path*/) { return true; }

}  // namespace VORBUtils
