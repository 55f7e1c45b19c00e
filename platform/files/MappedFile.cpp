/*
 * Maps a file through open, fstat and mmap; a move empties its source, so one object at a time
 * owns the mapping and unmaps it.
 */
#include "platform/files/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/posix/UniqueFd.h"

namespace platform {

MappedFile::~MappedFile() { reset(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    reset();
    address_ = std::exchange(other.address_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

void MappedFile::reset() {
  if (address_ != nullptr) munmap(address_, length_);
  address_ = nullptr;
  length_ = 0;
}

int MappedFile::Map(const std::string& path, Step& failed) {
  // Dropped first, so a failed call leaves the object empty, not with the old bytes.
  reset();
  // Named ahead of each call, so an early return reports its step; success leaves kMap.
  failed = Step::kOpen;
  UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return errno;
  failed = Step::kStatus;
  struct stat status;
  if (fstat(file.get(), &status) != 0) return errno;
  failed = Step::kMap;
  if (status.st_size <= 0) return EINVAL;
  const size_t length = static_cast<size_t>(status.st_size);
  // The mapping outlives the descriptor, which closes on return.
  void* address = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (address == MAP_FAILED) return errno;
  address_ = address;
  length_ = length;
  return 0;
}

}  // namespace platform
