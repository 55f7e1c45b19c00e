#pragma once
// nmbData: one result row of the database layer. A text is empty when its
// column was not selected or its cell is NULL. The fifth text and the flag
// are carried and copied but never set or read by the store. A plain value:
// copy it freely, use it on one thread at a time.

#include <string>

class nmbData {
 public:
  nmbData() = default;
  nmbData(const nmbData&) = default;
  nmbData& operator=(const nmbData&) = default;

  std::string domain;
  std::string subDomain;
  std::string key;
  std::string value;
  std::string reserved;
  bool reservedFlag = false;
};
