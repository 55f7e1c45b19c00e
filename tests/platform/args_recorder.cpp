// Test helper: writes its arguments (after argv[0]), one per line, to the
// file named by ARGS_RECORDER_FILE, then exits with the status in
// ARGS_RECORDER_STATUS (0 when unset).
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  const char* file = std::getenv("ARGS_RECORDER_FILE");
  if (file != nullptr) {
    std::ofstream out(file, std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  const char* status = std::getenv("ARGS_RECORDER_STATUS");
  return status != nullptr ? std::atoi(status) : 0;
}
