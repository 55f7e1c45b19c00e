#include "../http/Client.h"
