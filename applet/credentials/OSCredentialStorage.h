#pragma once
// OSCredentialStorage: the keychain as a credential store, through the
// keychain strings of KeyfoldOSUtilities (service = sub-domain, account =
// key, password = value). Empty texts are refused with kEmptyArgument before
// the keychain is asked; a keychain failure is kFailed. No state; see
// CredentialStorage for its lifetime and threads.

#include "applet/credentials/CredentialStorage.h"

class OSCredentialStorage final : public CredentialStorage {
 public:
  int SetValueForKeyInSubDomain(const std::string& value, const std::string& key,
                                const std::string& subDomain) override;
  int ValueForKeyInSubDomain(std::string& value, const std::string& key,
                             const std::string& subDomain) override;
  int RemoveKeyInSubDomain(const std::string& key, const std::string& subDomain) override;
  ~OSCredentialStorage() override;
};
