#include "utils/strings/Text.h"
