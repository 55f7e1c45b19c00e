#include "applet/credentials/NMBCredentialStorage.h"

#include "applet/credentials/KeyfoldNMBWrapper.h"
#include "utils/strings/StringUtils.h"

namespace {

// Opens a reference, runs `operation` on the wrapper, frees the reference
// (whatever that answers) and gives the result.
template <typename Operation>
int WithStore(Operation operation) {
  KeyfoldNMBWrapper wrapper;
  if (!wrapper.NMBCreateLibRef()) return StorageResult::kFailed;
  bool done = operation(wrapper);
  // The operation's result is already in done, so a failed free does not change it. The wrapper's
  // destructor tries again in that case, and also frees the reference if the operation throws.
  wrapper.NMBFreeLibRef();
  return done ? StorageResult::kSuccess : StorageResult::kFailed;
}

std::string ToUTF8(const std::string& text) { return StringUtils::NativeToUTF8(text, nullptr); }

}  // namespace

NMBCredentialStorage::~NMBCredentialStorage() = default;

int NMBCredentialStorage::SetValueForKeyInSubDomain(const std::string& value,
                                                    const std::string& key,
                                                    const std::string& subDomain) {
  std::string domain = kDomain;
  std::string storedValue = ToUTF8(value);
  std::string storedKey = ToUTF8(key);
  std::string storedSubDomain = ToUTF8(subDomain);
  return WithStore([&](KeyfoldNMBWrapper& wrapper) {
    return wrapper.NMBSetValueForKey(domain, storedSubDomain, storedKey, storedValue);
  });
}

int NMBCredentialStorage::ValueForKeyInSubDomain(std::string& value, const std::string& key,
                                                 const std::string& subDomain) {
  std::string domain = kDomain;
  std::string storedKey = ToUTF8(key);
  std::string storedSubDomain = ToUTF8(subDomain);
  return WithStore([&](KeyfoldNMBWrapper& wrapper) {
    // The read fills a local, so the caller's value stays as it was when the record cannot be
    // read.
    std::string text;
    if (!wrapper.NMBGetValueForKey(domain, storedSubDomain, storedKey, text)) return false;
    std::string native;
    StringUtils::UTF8ToNative(text, native, nullptr);
    value = native;
    return true;
  });
}

int NMBCredentialStorage::RemoveKeyInSubDomain(const std::string& key,
                                               const std::string& subDomain) {
  std::string domain = kDomain;
  std::string storedKey = ToUTF8(key);
  std::string storedSubDomain = ToUTF8(subDomain);
  return WithStore([&](KeyfoldNMBWrapper& wrapper) {
    return wrapper.NMBDeleteRecordForFields(domain, storedSubDomain, storedKey);
  });
}
