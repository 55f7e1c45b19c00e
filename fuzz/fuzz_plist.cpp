// The property-list reader against any text: it parses or refuses without a
// crash, and what it parses holds consistent containers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utils/xml/PropertyList.h"

namespace {

void Check(const VORBUtils::PropertyList& value) {
  if (value.isDictionary()) {
    if (value.keys().size() != value.items().size()) std::abort();
    for (size_t i = 0; i < value.keys().size(); ++i) {
      if (value.find(value.keys()[i]) == nullptr) std::abort();
    }
  } else if (!value.isArray() && !value.items().empty()) {
    std::abort();
  }
  for (const VORBUtils::PropertyList& item : value.items()) Check(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORBUtils::PropertyList value;
  if (VORBUtils::PropertyList::Parse(std::string(reinterpret_cast<const char*>(data), size), value))
    Check(value);
  return 0;
}
