#include "platform/volumes/Volumes.h"

#include <limits.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/paths/PathRules.h"
#include "platform/settings/Settings.h"

namespace platform {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// For \040 the digits give 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal
// digits after it, or with a value above 255, is copied as it stands.
std::string DecodeEscapes(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    int value = -1;
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3]))
      value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
    if (value >= 0 && value <= 0xff) {
      out += static_cast<char>(value);
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// One line: "id parent major:minor root mountpoint options [optional...] - type source super".
std::optional<MountEntry> ParseLine(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field) fields.push_back(field);
  // The shortest line has six leading fields, no optional ones, the dash and three more: 6 + 1 + 3
  // = 10.
  if (fields.size() < 10) return std::nullopt;
  // The number of optional fields varies, so the dash has to be searched for, starting after the
  // six fixed fields.
  size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 2 >= fields.size()) return std::nullopt;
  MountEntry entry;
  // Decoded only after the line was split; a decoded blank would otherwise break the name into two
  // fields.
  entry.mountPoint = DecodeEscapes(fields[4]);
  entry.fileSystemType = fields[separator + 1];
  entry.source = DecodeEscapes(fields[separator + 2]);
  if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') return std::nullopt;
  return entry;
}

bool HoldsPath(const std::string& mountPoint, const std::string& path) {
  // The root needs its own case, as adding a slash to it below would give "//", which no resolved
  // path starts with.
  if (mountPoint == "/") return true;
  std::string point = CleanPath(mountPoint);
  // The added slash keeps /mnt/a from holding /mnt/ab.
  return path == point || path.compare(0, point.size() + 1, point + "/") == 0;
}

}  // namespace

std::optional<std::vector<MountEntry>> ReadMountTable() {
  std::ifstream table(SettingOr(platform::settings::kMountinfoFile));
  if (!table) return std::nullopt;
  std::vector<MountEntry> entries;
  std::string line;
  while (std::getline(table, line))
    if (auto entry = ParseLine(line)) entries.push_back(*entry);
  return entries;
}

int MountOfPath(const std::string& path, MountEntry& mount) {
  if (path.empty() || path[0] != '/') return EINVAL;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return errno;
  auto entries = ReadMountTable();
  if (!entries) return EIO;
  // Points into entries, so the entry is copied to mount before that list goes.
  const MountEntry* best = nullptr;
  size_t bestLength = 0;
  for (const MountEntry& entry : *entries) {
    if (!HoldsPath(entry.mountPoint, resolved)) continue;
    size_t length = CleanPath(entry.mountPoint).size();
    if (best == nullptr || length >= bestLength) {
      best = &entry;
      bestLength = length;
    }
  }
  if (best == nullptr) return EIO;
  mount = *best;
  return 0;
}

int DisplayComponentsOfPath(const std::string& path, std::vector<std::string>& components) {
  if (path.empty()) return EINVAL;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return errno;
  MountEntry mount;
  if (int error = MountOfPath(resolved, mount)) return error;
  std::string mountPoint = CleanPath(mount.mountPoint);
  std::string below =
      mountPoint == "/" ? resolved : std::string(resolved).substr(mountPoint.size());
  std::vector<std::string> names{VolumeNameOfMountPoint(mount.mountPoint)};
  size_t start = 0;
  while (start < below.size()) {
    size_t slash = below.find('/', start);
    if (slash == std::string::npos) slash = below.size();
    if (slash > start) names.push_back(below.substr(start, slash - start));
    start = slash + 1;
  }
  components = std::move(names);
  return 0;
}

bool IsNetworkFileSystemType(const std::string& fileSystemType) {
  static const std::set<std::string> kNetworkTypes = {
      "nfs",       "nfs4",      "cifs",        "smb3",       "smbfs",       "afs",
      "9p",        "ceph",      "glusterfs",   "davfs",      "ncpfs",       "coda",
      "lustre",    "afpfs",     "sshfs",       "fuse.sshfs", "fuse.davfs2", "fuse.glusterfs",
      "fuse.ceph", "fuse.s3fs", "fuse.rclone", "fuse.afpfs",
  };
  return kNetworkTypes.count(fileSystemType) != 0;
}

bool IsCaseSensitiveFileSystemType(const std::string& fileSystemType) {
  static const std::set<std::string> kCaseInsensitiveTypes = {
      "vfat", "msdos", "fat", "exfat", "ntfs", "ntfs3", "hfs", "hfsplus",
  };
  return kCaseInsensitiveTypes.count(fileSystemType) == 0;
}

std::string VolumeNameOfMountPoint(const std::string& mountPoint) {
  return LastPathComponent(mountPoint);
}

}  // namespace platform
