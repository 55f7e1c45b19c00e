// A second process for the store's many-writers test. Waits until
// descriptor 3 reaches end of file, then, for i from 0 to count - 1, each
// with a reference of its own as the applet makes them:
//   writes peers/p<id>/k<i> = "v<id>-<i>" and peers/shared/k<i % 5> = "<id>-<i>",
//   reads its own record back and the shared one.
// Prints "done" and exits 0 when every call answered as expected; otherwise
// prints the first failure and exits 1.
//
//   store_peer <store file> <id> <count>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qltsignin/NMBInterface.h"

namespace {

void WaitForGate() {
  char byte;
  while (read(3, &byte, 1) > 0) {
  }
}

int Fail(const std::string& what, int result) {
  std::printf("failed: %s (%d)\n", what.c_str(), result);
  return 1;
}

// One operation on a reference of its own.
template <typename Operation>
int WithReference(const std::string& path, Operation operation) {
  NMBLibStruct* ref = nmb_createLibRef(path.c_str());
  if (ref == nullptr) return -100;
  int result = operation(ref);
  void* raw = ref;
  if (nmb_freeLibRef(&raw) != 0) return -101;
  return result;
}

// The two-call read; a value that another process made longer between the
// calls answers -4 with the new size, and the read is made again.
int Read(const std::string& path, const std::string& subDomain, const std::string& key,
         std::string& out) {
  return WithReference(path, [&](NMBLibStruct* ref) {
    unsigned int size = 0;
    int result =
        nmb_getValueForKey(ref, "peers", subDomain.c_str(), key.c_str(), nullptr, &size, true);
    for (int tries = 0; result == 0 && tries < 100; ++tries) {
      std::vector<char> buffer(size);
      char* data = buffer.data();
      result = nmb_getValueForKey(ref, "peers", subDomain.c_str(), key.c_str(), &data, &size, true);
      if (result == 0) out = buffer.data();
      if (result != -4) return result;
      result = 0;
    }
    return result == 0 ? -4 : result;
  });
}

int Write(const std::string& path, const std::string& subDomain, const std::string& key,
          const std::string& value) {
  return WithReference(path, [&](NMBLibStruct* ref) {
    return nmb_setValueForKey(ref, "peers", subDomain.c_str(), key.c_str(), value.c_str());
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string path = argv[1];
  const std::string id = argv[2];
  const int count = std::atoi(argv[3]);
  WaitForGate();
  const std::string own = "p" + id;
  for (int i = 0; i < count; ++i) {
    const std::string key = "k" + std::to_string(i);
    const std::string sharedKey = "k" + std::to_string(i % 5);
    const std::string value = "v" + id + "-" + std::to_string(i);
    if (int r = Write(path, own, key, value)) return Fail("write " + key, r);
    if (int r = Write(path, "shared", sharedKey, id + "-" + std::to_string(i)))
      return Fail("shared " + key, r);
    std::string back;
    if (int r = Read(path, own, key, back)) return Fail("read " + key, r);
    if (back != value) return Fail("read " + key + " gave " + back, 0);
    if (int r = Read(path, "shared", sharedKey, back)) return Fail("read shared " + sharedKey, r);
  }
  std::printf("done\n");
  return 0;
}
