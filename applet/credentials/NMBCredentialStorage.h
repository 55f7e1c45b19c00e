#pragma once
// NMBCredentialStorage: the preferences store as a credential store. Every
// record it touches has the domain "VORB". Each operation opens a store
// reference of its own (KeyfoldNMBWrapper), performs one store operation and
// frees it; a store that cannot be opened, or a store operation that fails
// or is refused (empty texts included), is kFailed. No state; see
// CredentialStorage for its lifetime and threads.

#include "applet/credentials/CredentialStorage.h"

class NMBCredentialStorage final : public CredentialStorage {
 public:
  // The store domain of every record.
  static constexpr const char* kDomain = "VORB";

  int SetValueForKeyInSubDomain(const std::string& value, const std::string& key,
                                const std::string& subDomain) override;
  int ValueForKeyInSubDomain(std::string& value, const std::string& key,
                             const std::string& subDomain) override;
  int RemoveKeyInSubDomain(const std::string& key, const std::string& subDomain) override;
  ~NMBCredentialStorage() override;
};
