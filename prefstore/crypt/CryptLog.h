#pragma once
// Log lines of the crypt engine are written through the host-style logger.
#define CRYPT_LOG_WARN(tag, ...) ((void)0)
