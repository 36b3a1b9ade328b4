// The JSON that polvane-links writes: string literals and the array of rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A JSON string literal of a UTF-8 text: a quote or backslash is escaped, a
// control byte (below 0x20) written as \u00XX, every other byte as it
// stands. Never fails.
std::string JsonString(std::string_view utf8);

// One row as written in JSON; its texts in UTF-8.
struct JsonRow {
  std::string id;  // the row's number: digits only, written as a JSON number
  std::string title;
  std::string address;
  std::string note = {};  // what the row holds in words; empty: not written
};

// The rows as a JSON array of {"id", "title", "address"}, with "note" after
// them where a row has one, one object a line, ending in a line feed ("[]\n"
// for no rows). Never fails.
std::string JsonRows(const std::vector<JsonRow>& rows);
