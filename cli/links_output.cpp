/*
 * Turns the rows of one analysis into text for an output stream: either tab-separated lines or a
 * JSON array. GBK titles, addresses and notes are converted to UTF-8 on the way. The whole text is
 * built in memory first and then written in one fwrite.
 */
#include "cli/links_output.h"

#include <vector>

#include "cli/json_writer.h"
#include "text/code_page.h"

std::string TsvField(std::string_view utf8) {
  std::string field;
  field.reserve(utf8.size());
  // Each byte is handled on its own, so UTF-8 sequences pass through untouched. A backslash is
  // doubled before anything else, so a literal backslash followed by t never reads back as a tab.
  for (char c : utf8) {
    switch (c) {
      case '\\': field += "\\\\"; break;
      case '\t': field += "\\t"; break;
      case '\n': field += "\\n"; break;
      case '\r': field += "\\r"; break;
      default: field += c;
    }
  }
  return field;
}

bool WriteRows(std::FILE* out, const PageRows& page, bool json) {
  std::string text;
  if (!json) {
    for (const AddressRow& row : page.rows) {
      // The id is written without GBK conversion, and the note has no column in the TSV form.
      text += TsvField(row.id) + "\t" + TsvField(GbkToUtf8(row.title)) + "\t" + TsvField(GbkToUtf8(row.address)) +
              "\n";
    }
  } else {
    std::vector<JsonRow> rows;
    rows.reserve(page.rows.size());
    // The note goes only into JSON rows.
    for (const AddressRow& row : page.rows) rows.push_back({row.id, GbkToUtf8(row.title), GbkToUtf8(row.address), GbkToUtf8(row.note)});
    text = JsonRows(rows);
  }
  // The flush is checked as well: a buffered fwrite can succeed and the failure only appear when
  // the bytes leave, as with /dev/full.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
