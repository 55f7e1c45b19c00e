// The library's exported entry points.
#include "platform/Export.h"
