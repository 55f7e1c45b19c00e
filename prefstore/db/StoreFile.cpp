#include "prefstore/db/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace prefstore {
namespace {

bool RemoveIfThere(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) return true;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string FolderOf(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return folder.substr(0, slash);
}

bool MakeFolderChain(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  std::string parent = FolderOf(folder);
  if (!parent.empty() && parent != folder && !MakeFolderChain(parent)) return false;
  if (mkdir(folder.c_str(), 0775) == 0) return true;
  return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool StoreFileExists(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool MakeStoreFolder(const std::string& path) {
  std::string folder = FolderOf(path);
  return !folder.empty() && MakeFolderChain(folder);
}

bool CreateEmptyStoreFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kStoreFileMode);
  if (fd < 0) return errno == EEXIST && StoreFileExists(path);
  bool moded = fchmod(fd, kStoreFileMode) == 0;
  close(fd);
  return moded;
}

bool DeleteStoreFile(const std::string& path) {
  if (path.empty()) return false;
  // The database first: a companion left without it is harmless, a hot
  // journal removed before it would damage it.
  if (!RemoveIfThere(path)) return false;
  bool all = true;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) all = RemoveIfThere(path + suffix) && all;
  return all;
}

}  // namespace prefstore
