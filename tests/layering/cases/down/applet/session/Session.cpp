#include "prefstore/api/Store.h"
#include "qltsignin/HostInterface.h"
#include "Session.h"
