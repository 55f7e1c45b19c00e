#pragma once
// gzip data made by the gzip program, for tests of decoders.

#include <cstddef>
#include <string>

namespace vorbtest {

// The gzip form (`gzip -c -n`) of `data`; "" with a gtest failure when the
// program fails.
std::string GzipBytes(const std::string& data);
// The gzip form of `count` zero bytes (read from a sparse file).
std::string GzipZeros(size_t count);

}  // namespace vorbtest
