/*
 * Builds a libsecret schema from the library's own name constants, so both sides describe items
 * alike.
 */
#include "tests/support/KeychainItemSchema.h"

#include "platform/keychain/KeychainItemSchema.h"

namespace vorbtest {

const SecretSchema* LibraryItemSchema() {
  static const SecretSchema* schema = [] {
    // The zeroed rest matters: libsecret reads attributes up to the first null name, here the
    // third entry.
    static SecretSchema made{};
    made.name = platform::keychain::kSchemaName;
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0].name = platform::keychain::kServiceAttribute;
    made.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    made.attributes[1].name = platform::keychain::kAccountAttribute;
    made.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return &made;
  }();
  return schema;
}

}  // namespace vorbtest
