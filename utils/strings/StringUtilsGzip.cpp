// StringUtils::GunzipString: the one file that includes zlib.
#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "utils/strings/StringUtils.h"

namespace {

// Output beyond this many bytes ends the decoding with a failure.
constexpr size_t kMaxGunzipOutput = size_t{64} * 1024 * 1024;

// Owns an inflate stream from a successful inflateInit2 to inflateEnd.
class InflateStream {
 public:
  InflateStream() { initialised_ = inflateInit2(&stream_, 15 + 16) == Z_OK; }  // gzip only
  ~InflateStream() {
    if (initialised_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool initialised() const { return initialised_; }
  z_stream& get() { return stream_; }
  // Ends the stream; false when zlib reports the end as failed.
  bool end() {
    initialised_ = false;
    return inflateEnd(&stream_) == Z_OK;
  }

 private:
  z_stream stream_{};
  bool initialised_ = false;
};

}  // namespace

bool StringUtils::GunzipString(const std::string& input, std::string& output) {
  output.clear();
  if (input.empty()) return true;
  // The buffer starts as large as the input and grows by half the input at a
  // time (std::string keeps the reallocations themselves geometric); it may
  // hold one byte more than the cap, so that output of exactly the cap ends.
  const size_t growth = input.size() / 2;
  std::string buffer(std::min(input.size(), kMaxGunzipOutput + 1), '\0');
  size_t produced = 0;

  InflateStream inflater;
  if (!inflater.initialised()) return false;
  z_stream& stream = inflater.get();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));

  bool decoded = false;
  for (;;) {
    if (produced == buffer.size()) {
      if (buffer.size() > kMaxGunzipOutput || growth == 0) break;
      buffer.resize(std::min(buffer.size() + growth, kMaxGunzipOutput + 1), '\0');
    }
    const uInt room = static_cast<uInt>(std::min<size_t>(buffer.size() - produced, UINT32_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(&buffer[produced]);
    stream.avail_out = room;
    int status = inflate(&stream, Z_SYNC_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) {
      decoded = produced <= kMaxGunzipOutput;
      break;
    }
    if (status != Z_OK) break;
  }
  if (!inflater.end() || !decoded) return false;
  buffer.resize(produced);
  output = std::move(buffer);
  return true;
}
