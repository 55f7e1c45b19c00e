/*
 * Passes on a new UUID text from the platform layer and has no failure answer.
 */
#include "utils/native/UUIDString.h"

#include "platform/uuid/UUID.h"

bool utilGetUUIDString(std::string& out) {
  out = platform::NewUUIDText();
  return true;
}
