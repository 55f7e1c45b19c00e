// A second process for the stored-credential tests. It runs in the
// environment the test gives it (HOME, the private session bus) with the
// test's machine facts, so that it reads and writes the test's store and
// keychain. It prints nothing but what its mode says.
//
//   credentials_peer mix <rounds> <own id> <name> <password> <shared id> <other name> <other
//   password>
//     After its gate (the read end of a pipe on descriptor 3) opens, stores
//     and reads back, for `rounds` rounds, its own credentials under its own
//     identifier and under an identifier it shares with another peer. Exit
//     status: 0 when every store answered 0, every read of its own
//     credentials gave them whole and every read under the shared identifier
//     gave one of the two pairs; 2 when its own came back wrong; 3 when the
//     shared ones were a mix; 4 when a store failed; 5 when a shared read
//     failed.
//   credentials_peer race <rounds> <id> <index>
//     After its gate opens, stores "user-<index>" with "pass-<index>" under
//     the identifier and reads it back, `rounds` times, while other peers do
//     the same with their own index. Exit status: 0 when every store answered
//     0 and every read answered 0 with one peer's pair whole; 4 when a store
//     failed; 5 when a read failed; 3 when it gave a mix.
//   credentials_peer hold <id>
//     Stores credentials under the identifier and stops inside that store,
//     holding the user's lock: at its first step (the deletion of what is
//     stored) it prints "held" and waits for ever, to be killed.
//
// Exit status 1 for bad arguments.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "applet/entry/AppletGlobals.h"
#include "applet/session/QLTSignInSession.h"
#include "tests/support/FakeMachineFacts.h"

namespace {

using QLTSignInSessionNS::QLTSignInSession;

void WaitForGate() {
  char byte = 0;
  while (read(3, &byte, 1) > 0) {
  }
  close(3);
}

int Mix(QLTSignInSession* session, char** argv) {
  int rounds = std::atoi(argv[0]);
  const std::string ownID = argv[1], name = argv[2], password = argv[3];
  const std::string sharedID = argv[4], otherName = argv[5], otherPassword = argv[6];
  WaitForGate();
  int status = 0;
  for (int round = 0; round < rounds && status == 0; ++round) {
    std::string readName, readPassword;
    if (session->StoreUserCredentialsForPGUID(ownID, name, password) != 0) status = 4;
    if (status == 0 &&
        (session->RetrieveUserCredentialsForPGUID(ownID, readName, readPassword) != 0 ||
         readName != name || readPassword != password))
      status = 2;
    if (status == 0 && session->StoreUserCredentialsForPGUID(sharedID, name, password) != 0)
      status = 4;
    readName.clear();
    readPassword.clear();
    if (status == 0 &&
        session->RetrieveUserCredentialsForPGUID(sharedID, readName, readPassword) != 0)
      status = 5;
    bool mine = readName == name && readPassword == password;
    bool theirs = readName == otherName && readPassword == otherPassword;
    if (status == 0 && !mine && !theirs) status = 3;
  }
  return status;
}

int Race(QLTSignInSession* session, char** argv) {
  int rounds = std::atoi(argv[0]);
  const std::string id = argv[1], index = argv[2];
  WaitForGate();
  for (int round = 0; round < rounds; ++round) {
    if (session->StoreUserCredentialsForPGUID(id, "user-" + index, "pass-" + index) != 0) return 4;
    std::string name, password;
    if (session->RetrieveUserCredentialsForPGUID(id, name, password) != 0) return 5;
    if (name.compare(0, 5, "user-") != 0 || password != "pass-" + name.substr(5)) return 3;
  }
  return 0;
}

// The log callback of the hold mode: the deletion's first line is written
// inside the store, with the user's lock held.
extern "C" int StopInsideTheStore(int, const char*, const char*, const char*, const char*,
                                  const char* format, ...) {
  if (std::strcmp(format, "Delete user credentials for PGUID....") != 0) return 0;
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) pause();
}

int Hold(QLTSignInSession* session, char** argv) {
  kLogMessageFnPtr = &StopInsideTheStore;
  session->StoreUserCredentialsForPGUID(argv[0], "held-user", "held-pass");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  struct Mode {
    const char* name;
    int arguments;
    int (*run)(QLTSignInSession*, char**);
  };
  const Mode modes[] = {{"mix", 7, Mix}, {"race", 3, Race}, {"hold", 1, Hold}};
  const Mode* mode = nullptr;
  for (const Mode& candidate : modes)
    if (argc >= 2 && std::strcmp(argv[1], candidate.name) == 0 && argc == candidate.arguments + 2)
      mode = &candidate;
  if (mode == nullptr) return 1;

  platform::SetMachineFacts(
      std::make_shared<vorbtest::FakeMachineFacts>(vorbtest::SampleMachine()));
  QLTSignInSession* session = QLTSignInSession::GetInstance(nullptr);
  int status = mode->run(session, argv + 2);
  QLTSignInSession::ReleaseSession(&session);
  platform::SetMachineFacts(nullptr);
  return status;
}
