#pragma once
// Volumes: the mounted file systems, as the kernel lists them.
//
// The mount table is read from /proc/self/mountinfo (the "mountinfo_file"
// setting names another file, so that tests can feed a table of their own).
// Its octal escapes ("\040" for a blank, "\011", "\012", "\134") are decoded.
// What the original platform asked of a volume is answered from the table:
// the mount point of a path, whether a volume is a network drive, its name and
// whether its names are case-sensitive (both from the file-system type).
//
// Stateless: the table is read at every call. Thread-safe.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MountEntry {
  std::string mountPoint;      // decoded, absolute
  std::string fileSystemType;  // "ext4", "nfs4", "fuse.sshfs", ...
  std::string source;          // decoded: "/dev/sda1", "server:/export", "//host/share"
};

// The entries in the table's order; nothing when the table cannot be read.
// Lines that do not parse are skipped.
std::optional<std::vector<MountEntry>> ReadMountTable();

// The mount that holds `path`, with symbolic links resolved first (as statfs
// does). Of the entries whose mount point is a whole-component prefix of the
// resolved path, the longest wins, and of equal ones the last (a later mount
// covers an earlier one). Returns 0, or an errno value: EINVAL for an empty or
// relative path; what resolving the path gave (ENOENT, ENOTDIR,
// ENAMETOOLONG, EACCES, ELOOP; a caller that wants the volume of a path that
// does not exist yet tries again with its parent); EIO when the table cannot
// be read or no entry holds the path.
[[nodiscard]] int MountOfPath(const std::string& path, MountEntry& mount);

// The components of `path` as a file browser shows them: the name of the
// volume that holds it (VolumeNameOfMountPoint), then the names of the
// resolved path below that volume's mount point. A relative path is taken
// from the working folder. 0, or an errno value as MountOfPath gives.
[[nodiscard]] int DisplayComponentsOfPath(const std::string& path,
                                          std::vector<std::string>& components);

// True for the file-system types of network drives: nfs, nfs4, cifs, smb3,
// smbfs, afs, 9p, ceph, glusterfs, davfs, ncpfs, coda, lustre, afpfs and the
// FUSE types fuse.sshfs, fuse.davfs2, fuse.glusterfs, fuse.ceph, fuse.s3fs,
// fuse.rclone, fuse.afpfs (and sshfs).
bool IsNetworkFileSystemType(const std::string& fileSystemType);

// False for the types whose names ignore case: vfat, msdos, fat, exfat, ntfs,
// ntfs3, hfs, hfsplus; true for every other type.
bool IsCaseSensitiveFileSystemType(const std::string& fileSystemType);

// The volume's name: the last component of its mount point, "/" for the root.
std::string VolumeNameOfMountPoint(const std::string& mountPoint);

}  // namespace platform
