// One row of the README's rules table: what a document is, who issues it, where its rule
// is published, and what quiva decides where that rule is silent. Each document's
// header holds its own row, beside the rule it describes, as plain string literals;
// tools/gen_rules_table.py reads the rows from the headers and writes the table, and
// core/tests/rules_test.cpp checks that every row is complete.
#pragma once

#include <string_view>

namespace quiva {

struct DocumentRules {
  std::string_view document;       // the name the README gives it
  std::string_view body;           // the issuing body
  std::string_view source;         // the published source of the rule
  std::string_view shape;          // the written form and its length
  std::string_view check;          // the check digits (or "none")
  std::string_view constraints;    // what the rule forbids beyond the check digits
  std::string_view silent;         // what quiva decides where the source is silent
  std::string_view leading_zeros;  // what the lenient reading makes of dropped zeros
};

}  // namespace quiva
