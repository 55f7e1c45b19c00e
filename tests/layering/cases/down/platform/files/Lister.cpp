#include <dirent.h>
#include "platform/users/Users.h"
