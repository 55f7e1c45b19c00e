// A second process for the lock tests. Reads one command per line on standard
// input and answers one line on standard output: "ok", "fail" or a number.
//
//   binary <path> <id>        vorb::BinaryLock::create
//   wait | signal | release | count | finalize      on that BinaryLock
//   zvn <path> <id>           ZVNBinarySemaphore::create
//   zvn-wait | zvn-signal | zvn-release | zvn-finalize
//   units <id> <count>        ZVNSemaphoreLock(id, count, LockTypeUser)
//   system-units <id> <count> ZVNSemaphoreLock(id, count, LockTypeSystem)
//   units-acquire | units-release
//   deploy <id>               ZVNSystemLevelDeploymentLock(id).AcquireLock
//   gate                      waits until descriptor 3 reaches end of file
//   exit                      ends the process without leaving any set
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "utils/locks/BinaryLock.h"
#include "utils/locks/ZVNBinarySemaphore.h"
#include "utils/locks/ZVNSemaphoreLock.h"
#include "utils/locks/ZVNSystemLevelDeploymentLock.h"

int main() {
  vorb::BinaryLock binary;
  ZVNBinarySemaphore zvn;
  std::unique_ptr<ZVNSemaphoreLock> units;
  std::unique_ptr<ZVNSystemLevelDeploymentLock> deploy;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, path;
    int id = 0, count = 0;
    in >> command;
    std::string answer = "fail";
    auto yes = [](bool b) { return std::string(b ? "ok" : "fail"); };
    if (command == "binary") {
      in >> path >> id;
      answer = yes(binary.create(path, id));
    } else if (command == "wait") {
      answer = yes(binary.wait());
    } else if (command == "signal") {
      answer = yes(binary.signal());
    } else if (command == "release") {
      answer = yes(binary.release());
    } else if (command == "count") {
      answer = std::to_string(binary.getReferenceCount());
    } else if (command == "finalize") {
      answer = yes(binary.finalize());
    } else if (command == "zvn") {
      in >> path >> id;
      answer = yes(zvn.create(path.c_str(), id));
    } else if (command == "zvn-wait") {
      answer = yes(zvn.tryWait());
    } else if (command == "zvn-signal") {
      answer = yes(zvn.signal());
    } else if (command == "zvn-release") {
      answer = yes(zvn.release());
    } else if (command == "zvn-finalize") {
      answer = yes(zvn.finalize());
    } else if (command == "units") {
      in >> id >> count;
      units = std::make_unique<ZVNSemaphoreLock>(id, count, LockTypeUser);
      answer = "ok";
    } else if (command == "system-units") {
      in >> id >> count;
      units = std::make_unique<ZVNSemaphoreLock>(id, count, LockTypeSystem);
      answer = "ok";
    } else if (command == "units-acquire") {
      answer = yes(units && units->AcquireLock());
    } else if (command == "units-release") {
      answer = yes(units && units->releaseLock());
    } else if (command == "deploy") {
      in >> id;
      deploy = std::make_unique<ZVNSystemLevelDeploymentLock>(id);
      answer = yes(deploy->AcquireLock());
    } else if (command == "gate") {
      char byte;
      while (read(3, &byte, 1) > 0) {
      }
      answer = "ok";
    } else if (command == "exit") {
      std::cout << "ok" << std::endl;
      _exit(0);
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
