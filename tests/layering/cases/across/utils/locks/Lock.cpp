#include "utils/native/UserFolderPath.h"
