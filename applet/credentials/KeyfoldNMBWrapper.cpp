#include "applet/credentials/KeyfoldNMBWrapper.h"

#include <memory>

#include "qltsignin/NMBInterface.h"

namespace {

// A C string ends at its first NUL, so a key of the five bytes a, b, NUL, c, d would reach the
// store as "ab" and address a different record.
bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

KeyfoldNMBWrapper::~KeyfoldNMBWrapper() { NMBFreeLibRef(); }

bool KeyfoldNMBWrapper::NMBCreateLibRef() {
  // A repeated call keeps the reference already held; overwriting it would lose the only pointer
  // through which it can be freed.
  if (ref_ == nullptr) ref_ = nmb_createLibRef(nullptr);
  return ref_ != nullptr;
}

bool KeyfoldNMBWrapper::NMBFreeLibRef() {
  if (ref_ == nullptr) return true;
  // The store is given the address of a copy, so ref_ still holds the reference when the free
  // fails and the call can be repeated.
  void* ref = ref_;
  if (nmb_freeLibRef(&ref) != NMB_OK) return false;
  ref_ = nullptr;
  return true;
}

bool KeyfoldNMBWrapper::NMBSetValueForKey(std::string& domain, std::string& subDomain,
                                          std::string& key, std::string& value) {
  if (ref_ == nullptr || domain.empty() || subDomain.empty() || key.empty() || value.empty())
    return false;
  if (HoldsNul(domain) || HoldsNul(subDomain) || HoldsNul(key) || HoldsNul(value)) return false;
  return nmb_setValueForKey(ref_, domain.c_str(), subDomain.c_str(), key.c_str(), value.c_str()) ==
         NMB_OK;
}

bool KeyfoldNMBWrapper::NMBGetValueForKey(std::string& domain, std::string& subDomain,
                                          std::string& key, std::string& value) {
  if (ref_ == nullptr || domain.empty() || subDomain.empty() || key.empty()) return false;
  if (HoldsNul(domain) || HoldsNul(subDomain) || HoldsNul(key)) return false;
  unsigned int size = 0;
  if (nmb_getValueForKey(ref_, domain.c_str(), subDomain.c_str(), key.c_str(), nullptr, &size,
                         true) != NMB_OK ||
      size == 0)
    return false;
  std::unique_ptr<char[]> buffer(new char[size]);
  char* bytes = buffer.get();
  if (nmb_getValueForKey(ref_, domain.c_str(), subDomain.c_str(), key.c_str(), &bytes, &size,
                         true) != NMB_OK)
    return false;
  value.assign(bytes);
  return true;
}

bool KeyfoldNMBWrapper::NMBGetKeyList(std::string& domain, std::string& subDomain,
                                      std::vector<std::string>& keys) {
  if (ref_ == nullptr || domain.empty() || subDomain.empty()) return false;
  if (HoldsNul(domain) || HoldsNul(subDomain)) return false;
  NMBData** list = nullptr;
  if (nmb_getRecordsForFields(ref_, "key", domain.c_str(), subDomain.c_str(), nullptr, &list) !=
      NMB_OK)
    return false;
  for (NMBData** record = list; record != nullptr && *record != nullptr; ++record) {
    if ((*record)->key != nullptr) keys.emplace_back((*record)->key);
  }
  return true;
}

bool KeyfoldNMBWrapper::NMBDeleteRecordForFields(std::string& domain, std::string& subDomain,
                                                 std::string& key) {
  if (ref_ == nullptr || domain.empty() || subDomain.empty()) return false;
  if (HoldsNul(domain) || HoldsNul(subDomain) || HoldsNul(key)) return false;
  return nmb_deleteRecordForFields(ref_, domain.c_str(), subDomain.c_str(), key.c_str()) == NMB_OK;
}
