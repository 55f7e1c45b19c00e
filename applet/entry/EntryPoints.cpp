// The library's exported entry points.
#include "applet/entry/Export.h"
