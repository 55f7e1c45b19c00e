// The shared library leaves the process when its host unloads it, also after
// a store read and its log lines ran on a thread that is still alive (the
// host's main thread): nothing of it stays mapped. A program of its own, so
// that nothing else has the library loaded; it reaches the library only
// through its exports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "qltsignin/NMBInterface.h"
#include "tests/support/TestEnv.h"

namespace {

// Lines of /proc/self/maps that map the file at `path`.
int MappingsOf(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    const size_t end = line.size();
    if (end >= path.size() && line.compare(end - path.size(), path.size(), path) == 0) ++count;
  }
  return count;
}

template <class Function>
Function Export(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

TEST(LibraryUnload, NothingStaysMappedAfterAStoreReadAndItsLogLinesOnTheMainThread) {
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(QLTSIGNIN_LIBRARY_PATH, resolved), nullptr);
  const std::string libraryPath = resolved;
  // A machine serial, so that the store's first key can be derived.
  const char* machine = std::getenv("VORB_ROOT_PREFIX");
  ASSERT_NE(machine, nullptr);
  ASSERT_EQ(mkdir((std::string(machine) + "/etc").c_str(), 0755), 0);
  vorbtest::WriteFile(std::string(machine) + "/etc/machine-id",
                      "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
  ASSERT_EQ(MappingsOf(libraryPath), 0);

  void* library = dlopen(QLTSIGNIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto create = Export<NMBLibStruct* (*)(const char*)>(library, "nmb_createLibRef");
  auto release = Export<int (*)(void**)>(library, "nmb_freeLibRef");
  auto set = Export<int (*)(NMBLibStruct*, const char*, const char*, const char*, const char*)>(
      library, "nmb_setValueForKey");
  using Get =
      int (*)(NMBLibStruct*, const char*, const char*, const char*, char**, unsigned int*, bool);
  auto get = Export<Get>(library, "nmb_getValueForKey");
  ASSERT_TRUE(create && release && set && get);

  NMBLibStruct* ref = create(nullptr);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(set(ref, "unload", "records", "key", "stored value"), 0);
  char buffer[32] = {0};
  char* data = buffer;
  unsigned int size = sizeof buffer;
  EXPECT_EQ(get(ref, "unload", "records", "key", &data, &size, true), 0);
  EXPECT_STREQ(buffer, "stored value");
  void* raw = ref;
  EXPECT_EQ(release(&raw), 0);

  // The read's line went to the host-style log from this thread.
  const std::string log =
      vorbtest::ReadFile(vorbtest::TestHome() + "/Library/Logs/Skyloft/SLF/Mivra.log");
  std::istringstream lines(log);
  const std::string read =
      " | " + std::to_string(gettid()) + " | Successfully retreived value from nmb domain:unload";
  bool readLine = false;
  for (std::string line; std::getline(lines, line);)
    readLine = readLine || line.find(read) != std::string::npos;
  EXPECT_TRUE(readLine) << log;

  ASSERT_GT(MappingsOf(libraryPath), 0);
  ASSERT_EQ(dlclose(library), 0) << dlerror();
  EXPECT_EQ(MappingsOf(libraryPath), 0) << "the library is still loaded after its host unloaded it";
}
