#pragma once
// NmdStatement: one SQL statement of the database layer with the texts bound
// to its "?" parameters, in order. Every text that comes from a caller
// (domain, sub-domain, key, value) travels in `values`, never in `sql`, so
// `sql` may be logged.

#include <string>
#include <utility>
#include <vector>

struct NmdStatement {
  NmdStatement() = default;
  explicit NmdStatement(std::string text, std::vector<std::string> bound = {})
      : sql(std::move(text)), values(std::move(bound)) {}

  std::string sql;
  std::vector<std::string> values;
};
