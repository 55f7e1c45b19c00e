#include "host/Host.h"
#include "qltsignin/HostInterface.h"
