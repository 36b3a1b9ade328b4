/*
 * Writes JSON by hand: JsonString escapes a text byte by byte, and JsonRows joins rows into an
 * array whose titles, addresses and notes pass through JsonString while ids go unquoted.
 */
#include "cli/json_writer.h"

#include <cstdio>

std::string JsonString(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string JsonRows(const std::vector<JsonRow>& rows) {
  std::string text = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const JsonRow& row = rows[i];
    text += (i == 0 ? "\n  {\"id\": " : ",\n  {\"id\": ") + row.id + ", \"title\": " + JsonString(row.title) +
            ", \"address\": " + JsonString(row.address) +
            (row.note.empty() ? std::string() : ", \"note\": " + JsonString(row.note)) + "}";
  }
  return text + (rows.empty() ? "]\n" : "\n]\n");
}
