// A second process for the stored-credential tests. After its gate (the
// read end of a pipe on descriptor 3) opens, it stores and reads back, for
// `rounds` rounds, its own credentials under its own identifier and under an
// identifier it shares with another peer.
//
//   credentials_peer <rounds> <own id> <name> <password> <shared id> <other name> <other password>
//
// Exit status: 0 when every read of its own credentials gave them whole and
// every successful read under the shared identifier gave one of the two
// pairs; 2 when its own came back wrong; 3 when the shared ones were a mix;
// 4 when a store failed; 1 for bad arguments. It prints nothing. It runs in
// the environment the test gives it (HOME, the private session bus) with the
// test's machine facts, so both read the same store.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "applet/session/QLTSignInSession.h"
#include "tests/support/FakeMachineFacts.h"

int main(int argc, char** argv) {
  if (argc != 8) return 1;
  int rounds = std::atoi(argv[1]);
  const std::string ownID = argv[2], name = argv[3], password = argv[4];
  const std::string sharedID = argv[5], otherName = argv[6], otherPassword = argv[7];

  platform::SetMachineFacts(std::make_shared<vorbtest::FakeMachineFacts>(vorbtest::SampleMachine()));

  char byte = 0;
  while (read(3, &byte, 1) > 0) {
  }
  close(3);

  using QLTSignInSessionNS::QLTSignInSession;
  QLTSignInSession* session = QLTSignInSession::GetInstance(nullptr);
  int status = 0;
  for (int round = 0; round < rounds && status == 0; ++round) {
    std::string readName, readPassword;
    if (session->StoreUserCredentialsForPGUID(ownID, name, password) != 0) status = 4;
    if (status == 0 && (session->RetrieveUserCredentialsForPGUID(ownID, readName, readPassword) != 0 ||
                        readName != name || readPassword != password))
      status = 2;
    if (status == 0 && session->StoreUserCredentialsForPGUID(sharedID, name, password) != 0) {
      // The other peer may remove this record between its two writes; only
      // a failure of the record itself is a failure here, and that shows on
      // the read.
    }
    readName.clear();
    readPassword.clear();
    if (status == 0 && session->RetrieveUserCredentialsForPGUID(sharedID, readName, readPassword) == 0) {
      bool mine = readName == name && readPassword == password;
      bool theirs = readName == otherName && readPassword == otherPassword;
      if (!mine && !theirs) status = 3;
    }
  }
  QLTSignInSession::ReleaseSession(&session);
  platform::SetMachineFacts(nullptr);
  return status;
}
