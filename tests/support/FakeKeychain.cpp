/*
 * Keeps secrets in a map and answers with the keychain's status codes. Each operation counts the
 * call, then asks Refusal, and touches the items only if that gives 0. Since construction and
 * destruction swap the process's keychain, nested fakes must end in reverse order.
 */
#include "tests/support/FakeKeychain.h"

#include "platform/keychain/KeychainStatus.h"

namespace vorbtest {

FakeKeychain::FakeKeychain() : previous_(platform::ReplaceKeychain(this)) {}

FakeKeychain::~FakeKeychain() { platform::ReplaceKeychain(previous_); }

int FakeKeychain::Refusal() const {
  // A set failWith wins over locked.
  if (failWith != 0) return failWith;
  return locked ? platform::keychain::kLockedOrDenied : 0;
}

int FakeKeychain::AddItem(const std::string& service, const std::string& account,
                          const std::string& secret) {
  ++calls;
  if (int refusal = Refusal()) return refusal;
  // emplace leaves an existing pair's secret as it was and reports false.
  if (!items.emplace(std::make_pair(service, account), secret).second)
    return platform::keychain::kDuplicateItem;
  return platform::keychain::kSuccess;
}

int FakeKeychain::CopyItem(const std::string& service, const std::string& account,
                           std::string& secret) {
  ++calls;
  if (int refusal = Refusal()) return refusal;
  auto found = items.find({service, account});
  if (found == items.end()) return platform::keychain::kItemNotFound;
  // The caller's string is written only on success.
  secret = found->second;
  return platform::keychain::kSuccess;
}

int FakeKeychain::DeleteItems(const std::string& service, const std::string& account) {
  ++calls;
  if (int refusal = Refusal()) return refusal;
  return items.erase({service, account}) > 0 ? platform::keychain::kSuccess
                                             : platform::keychain::kItemNotFound;
}

}  // namespace vorbtest
