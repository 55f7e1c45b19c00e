// A library that exports only one of the three entry points.
#include "qltsignin/Export.h"
#include "qltsignin/HostInterface.h"

extern "C" VORB_EXPORT int initialize(const char*, const InitializationStructure*) { return 1; }
