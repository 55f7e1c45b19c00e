#pragma once
// The machine facts of the stored-credential tests. The test and the second
// process it starts (credentials_peer) both install them, so that both derive
// the same store keys and read each other's records.

#include "tests/support/FakeMachineFacts.h"

namespace vorbtest {

inline FakeMachineFacts CredentialsTestMachine() {
  FakeMachineFacts facts;
  facts.machineSerial = "2b4d6f8a0c1e43a5b7c9d1e3f5a7b9c1";
  facts.hardwareAddress = platform::HardwareAddress{0x3c, 0x7c, 0x3f, 0x04, 0x05, 0x06};
  facts.platformSerial = "C02TEST0002";
  facts.userName = "tester";
  return facts;
}

}  // namespace vorbtest
