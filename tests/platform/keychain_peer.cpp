// A second process for the keychain tests: the process's keychain
// (platform/keychain/Keychain.h) on the bus its environment names, for the
// pair given as arguments. Reads one command per line on standard input and
// answers the status of each on standard output:
//
//   copy            CopyMatching (the secret is not printed)
//   add <secret>    Add
//   save <secret>   Delete, then Add (as a stored password is saved); the
//                   status of the Add
//   gated <command> answers "waiting", waits until descriptor 3 reaches end
//                   of file, then runs the command
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/keychain/Keychain.h"

namespace {

void AwaitGate() {
  char byte;
  for (;;) {
    ssize_t n = read(3, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

int Run(const std::string& service, const std::string& account, std::istringstream& in) {
  std::string command, secret;
  in >> command >> secret;
  platform::Keychain& keychain = platform::ActiveKeychain();
  if (command == "copy") {
    std::string read;
    return keychain.CopyMatching(service, account, read);
  }
  if (command == "add") return keychain.Add(service, account, secret);
  if (command == "save") {
    (void)keychain.Delete(service, account);
    return keychain.Add(service, account, secret);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    if (line.compare(0, 6, "gated ") == 0) {
      std::string word;
      in >> word;
      std::cout << "waiting" << std::endl;
      AwaitGate();
    }
    std::cout << Run(argv[1], argv[2], in) << std::endl;
  }
  return 0;
}
