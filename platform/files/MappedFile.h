#pragma once
// MappedFile: the whole of one file mapped read-only into memory, unmapped
// when the object goes.
//
// The file is opened without waiting, so that a pipe at the path fails to
// map instead of holding the caller up; an empty file cannot be mapped
// (EINVAL). Move-only; the bytes may be read from any thread while the
// object lives.

#include <cstddef>
#include <string>

namespace platform {

class MappedFile {
 public:
  // The step of Map that failed.
  enum class Step { kOpen, kStatus, kMap };

  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file at `path` (links followed), replacing what was mapped: 0,
  // else the errno value of the step that failed, named in `failed`.
  [[nodiscard]] int Map(const std::string& path, Step& failed);

  const unsigned char* data() const { return static_cast<const unsigned char*>(address_); }
  std::size_t size() const { return length_; }

 private:
  void reset();

  void* address_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace platform
