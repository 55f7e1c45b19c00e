#include "utils/logging/Logger.h"
