#include "utils/http/Client.h"
