/*
 * Looks up response header fields by name without regard to case; the result is empty when none
 * matches.
 */
#include "utils/http/HTTPResponseMessage.h"

#include "utils/http/HTTPSyntax.h"

namespace VORBUtils {

std::vector<std::string> HTTPResponseMessage::fieldValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& field : fields)
    if (httpsyntax::EqualsIgnoringCase(field.first, name)) values.push_back(field.second);
  return values;
}

}  // namespace VORBUtils
