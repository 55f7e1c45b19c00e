#include "platform/users/Users.h"
