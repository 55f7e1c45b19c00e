#include "utils/xml/Document.h"
