#pragma once
// FakeKeychain: an in-memory keychain (platform/keychain/Keychain.h) for unit
// tests of the keychain's callers. It keeps the interface's contract (add
// never replaces, delete removes the pair's item, names checked by the base)
// and can be told to fail: `failWith` answers every operation with that
// status and changes nothing; `locked` answers kLockedOrDenied the same way.
//
// Constructing one installs it as the process's keychain; the destructor puts
// back the one that was installed before. One test thread uses an object.

#include <map>
#include <string>
#include <utility>

#include "platform/keychain/Keychain.h"

namespace vorbtest {

class FakeKeychain final : public platform::Keychain {
 public:
  FakeKeychain();
  ~FakeKeychain() override;

  // The items, by (service, account).
  std::map<std::pair<std::string, std::string>, std::string> items;
  int failWith = 0;
  bool locked = false;
  // Operations that reached the fake after the base's checks.
  int calls = 0;

 protected:
  int AddItem(const std::string& service, const std::string& account,
              const std::string& secret) override;
  int CopyItem(const std::string& service, const std::string& account,
               std::string& secret) override;
  int DeleteItems(const std::string& service, const std::string& account) override;

 private:
  int Refusal() const;
  platform::Keychain* previous_;
};

}  // namespace vorbtest
