/*
 * Filters a row's raw header block down to the lines the queue may send. SplitHeaderLines parses
 * the block into fields, fields the transfer sets itself are dropped by name, and HeaderLineText
 * rebuilds each field that is kept.
 */
#include "queue/row_headers.h"

#include <algorithm>

#include "analysis/link_headers.h"
#include "text/ascii.h"

namespace {

constexpr std::string_view kTransferFields[] = {"range", "if-range", "host", "content-length", "transfer-encoding",
                                                "connection"};

// The name is matched whole after spaces and tabs are trimmed and ASCII letters lowered, so "rAnGe
// " matches "range" but X-Range does not.
bool IsTransferField(const HeaderField& field) {
  std::string_view name = field.name;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  const std::string lower = AsciiLowerText(name);
  return std::find(std::begin(kTransferFields), std::end(kTransferFields), lower) != std::end(kTransferFields);
}

}  // namespace

std::vector<std::string> RowHeaderLines(std::string_view headers) {
  std::vector<std::string> lines;
  for (const HeaderField& field : SplitHeaderLines(headers)) {
    if (!IsTransferField(field)) lines.push_back(HeaderLineText(field));
  }
  return lines;
}
