/*
 * Parses one request head: HeadEnd finds where it stops in the bytes received so far, then
 * ReadRequestHead checks every byte, splits off the request line and turns each later line into a
 * lower-case name and a trimmed value until the empty line. Field and Count look those fields up
 * by lower-case name.
 */
#include "service/request_head.h"

#include <algorithm>

#include "text/ascii.h"

namespace {

bool TokenByte(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Besides letters and digits, these are the only characters allowed in a method or a field name.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Control bytes other than a tab; bytes of 0x80 and more may stand in values.
bool ControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Tab passes since blanks around values may be tabs; ReadRequestHead exempts CR and LF itself.
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The next line of `rest` without its "\r\n" or "\n"; `rest` moves past it.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  // With no line feed left, the whole remainder is the line and rest becomes empty.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool ReadRequestLine(std::string_view line, RequestHead& head) {
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two blanks are allowed: a third one, as in "GET  / HTTP/1.1", is refused.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (method.empty() || !std::all_of(method.begin(), method.end(), TokenByte)) return false;
  if (target.empty() || target.front() != '/') return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  head.method = method;
  head.target = target;
  head.version = version;
  return true;
}

}  // namespace

const std::string* RequestHead::Field(std::string_view lowerName) const {
  for (const auto& [name, value] : fields) {
    if (name == lowerName) return &value;
  }
  return nullptr;
}

std::size_t RequestHead::Count(std::string_view lowerName) const {
  return static_cast<std::size_t>(
      std::count_if(fields.begin(), fields.end(), [lowerName](const auto& field) { return field.name == lowerName; }));
}

std::size_t HeadEnd(std::string_view received) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t lineEnd = received.find('\n', from);
    if (lineEnd == std::string_view::npos) return std::string_view::npos;
    const std::size_t next = lineEnd + 1;
    // After each line feed, a line feed or CR LF right behind it is the empty line; for
    // "a\r\n\r\n" the line feed at 2 is followed by "\r\n" at 3 and 4, so the head ends at 5.
    if (next < received.size() && received[next] == '\n') return next + 1;
    if (next + 1 < received.size() && received[next] == '\r' && received[next + 1] == '\n') return next + 2;
    from = next;
  }
}

std::optional<RequestHead> ReadRequestHead(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return ControlByte(c) && c != '\r' && c != '\n'; })) {
    return std::nullopt;
  }
  RequestHead head;
  std::string_view rest = text;
  if (!ReadRequestLine(NextLine(rest), head)) return std::nullopt;
  for (;;) {
    // Running out before an empty line means the head was cut short.
    if (rest.empty()) return std::nullopt;  // the empty line never came
    const std::string_view line = NextLine(rest);
    if (line.empty()) break;
    // A CR still inside a line after NextLine removed the final one is a lone CR and is refused.
    if (line.find('\r') != std::string_view::npos) return std::nullopt;
    // A line starting with a blank would continue the previous field (folding), which is not
    // accepted.
    if (line.front() == ' ' || line.front() == '\t') return std::nullopt;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), TokenByte)) return std::nullopt;
    head.fields.push_back(HeaderField{AsciiLowerText(name), std::string(Trimmed(line.substr(colon + 1)))});
  }
  // Bytes after the empty line mean the caller passed more than the head.
  if (!rest.empty()) return std::nullopt;
  return head;
}
