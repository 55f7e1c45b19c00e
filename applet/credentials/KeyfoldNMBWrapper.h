#pragma once
// KeyfoldNMBWrapper: a thin object over the preferences store's function
// interface (qltsignin/NMBInterface.h) that holds one store reference on the
// user's default store file. Every operation answers true on success and
// false when there is no reference, a required text is empty, a text holds a
// NUL byte (it would name or store a shortened text), or the store fails.
//
// The owner frees the reference with NMBFreeLibRef; a reference still held
// when the wrapper goes is freed then. One thread uses an object.

#include <string>
#include <vector>

struct NMBLibStruct;

class KeyfoldNMBWrapper {
 public:
  KeyfoldNMBWrapper() = default;
  ~KeyfoldNMBWrapper();
  KeyfoldNMBWrapper(const KeyfoldNMBWrapper&) = delete;
  KeyfoldNMBWrapper& operator=(const KeyfoldNMBWrapper&) = delete;

  // Opens the reference; true when there is one.
  bool NMBCreateLibRef();
  // No reference: true. Else true and no reference when the store released
  // it; false with the reference kept otherwise.
  bool NMBFreeLibRef();
  // Stores the value (encrypted) under the three names.
  bool NMBSetValueForKey(std::string& domain, std::string& subDomain, std::string& key,
                         std::string& value);
  // `value` = the decrypted value; left as it was on failure.
  bool NMBGetValueForKey(std::string& domain, std::string& subDomain, std::string& key,
                         std::string& value);
  // Appends the keys of the sub-domain's records to `keys`.
  bool NMBGetKeyList(std::string& domain, std::string& subDomain, std::vector<std::string>& keys);
  // Deletes the key's record; an empty key goes to the store as an empty
  // text (which it refuses), never as the null that means every key.
  bool NMBDeleteRecordForFields(std::string& domain, std::string& subDomain, std::string& key);

 private:
  NMBLibStruct* ref_ = nullptr;
};
