#include "queue/row_headers.h"

#include <algorithm>

namespace {

constexpr std::string_view kTransferFields[] = {"range", "if-range", "host", "content-length", "transfer-encoding",
                                                "connection"};

// The field name of `line` in lower case, blanks around it removed.
std::string FieldName(std::string_view line) {
  std::string_view name = line.substr(0, line.find(':'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

}  // namespace

std::vector<std::string> RowHeaderLines(std::string_view headers) {
  std::vector<std::string> lines;
  while (!headers.empty()) {
    const std::size_t end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.find('\r') != std::string_view::npos) continue;
    const std::string name = FieldName(line);
    if (std::find(std::begin(kTransferFields), std::end(kTransferFields), name) != std::end(kTransferFields)) continue;
    lines.emplace_back(line);
  }
  return lines;
}
