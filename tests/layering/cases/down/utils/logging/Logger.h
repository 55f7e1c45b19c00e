#include "utils/locks/Lock.h"
