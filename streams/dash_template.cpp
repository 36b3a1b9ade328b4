/*
 * Reads two small text grammars of DASH manifests: durations into seconds, and segment templates
 * into filled addresses. ReadDashDuration walks number and unit pairs, summing seconds.
 * FillDashTemplate copies the pattern and replaces each $...$ identifier; FormatWidth validates an
 * optional width tag and Padded applies it. No state is kept between calls.
 */
#include "streams/dash_template.h"

#include <charconv>
#include <cmath>

namespace {

std::string Padded(std::uint64_t value, int width) {
  std::string digits = std::to_string(value);
  // Pads with zeros on the left only; a number wider than `width` is kept whole, so 2500000 at
  // width 3 stays 2500000.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

// The width of a "%0Nd" format tag; nothing when it is malformed.
std::optional<int> FormatWidth(std::string_view tag) {
  // An empty tag means no width tag, which gives width 0 and no padding.
  if (tag.empty()) return 0;
  if (tag.size() < 3 || tag.front() != '%' || tag.back() != 'd') return std::nullopt;
  std::string_view digits = tag.substr(1, tag.size() - 2);
  // One leading zero is optional, so "%05d" and "%5d" both give 5, and both pad with zeros.
  if (digits.starts_with('0')) digits.remove_prefix(1);
  int width = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
  // from_chars must consume every digit and the width must lie in 0 to 64; otherwise the
  // identifier is treated as unknown.
  if (error != std::errc() || end != digits.data() + digits.size() || width < 0 || width > 64) return std::nullopt;
  return width;
}

}  // namespace

std::optional<double> ReadDashDuration(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
  // Anything not starting with P is refused, which also turns away signed durations such as
  // "-PT1S".
  if (text.empty() || text.front() != 'P') return std::nullopt;
  text.remove_prefix(1);
  double seconds = 0;
  bool inTime = false;
  bool any = false;
  while (!text.empty()) {
    // T switches from date units to time units; a second T is malformed.
    if (text.front() == 'T') {
      if (inTime) return std::nullopt;
      inTime = true;
      text.remove_prefix(1);
      continue;
    }
    std::size_t length = 0;
    while (length < text.size() && ((text[length] >= '0' && text[length] <= '9') || text[length] == '.')) ++length;
    if (length == 0 || length == text.size()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc() || end != text.data() + length) return std::nullopt;
    const char unit = text[length];
    text.remove_prefix(length + 1);
    // D and W count only before T, and H, M and S only after it, so "P1M" and "P1S" are refused.
    // "PT1H2M3.25S" sums 3600 + 120 + 3.25 = 3723.25.
    if (!inTime && unit == 'D')
      seconds += value * 86400;
    else if (!inTime && unit == 'W')
      seconds += value * 7 * 86400;
    else if (inTime && unit == 'H')
      seconds += value * 3600;
    else if (inTime && unit == 'M')
      seconds += value * 60;
    else if (inTime && unit == 'S')
      seconds += value;
    else
      return std::nullopt;
    any = true;
  }
  // `any` refuses "P" and "PT" with nothing after them; sums that overflow to infinity are refused
  // too.
  if (!any || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::string FillDashTemplate(std::string_view pattern, const DashTemplateValues& values) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('$', at);
    if (open == std::string_view::npos) break;
    out.append(pattern.substr(at, open - at));
    const std::size_t close = pattern.find('$', open + 1);
    // An unclosed "$" stops the scan at that character, and the tail from there is copied as it
    // stands.
    if (close == std::string_view::npos) {
      at = open;
      break;
    }
    const std::string_view inside = pattern.substr(open + 1, close - open - 1);
    const std::size_t percent = inside.find('%');
    const std::string_view name = inside.substr(0, percent);
    const std::optional<int> width =
        FormatWidth(percent == std::string_view::npos ? std::string_view() : inside.substr(percent));
    // "$$" is an escaped dollar.
    if (inside.empty()) {
      out += '$';
    } else if (name == "RepresentationID" && percent == std::string_view::npos) {
      out.append(values.representationId);
    } else if (name == "Number" && width) {
      out += Padded(values.number, *width);
    } else if (name == "Time" && width) {
      out += Padded(values.time, *width);
    } else if (name == "Bandwidth" && width) {
      out += Padded(values.bandwidth, *width);
    } else {
      // Not an identifier: keep the "$" and read on from the next one.
      out += '$';
      // Restarting just past the opening "$" makes the closing "$" the next opener. "$Foo$-x"
      // writes "$", then "Foo", finds no close after the second "$" and copies "$-x" unchanged.
      at = open + 1;
      continue;
    }
    at = close + 1;
  }
  out.append(pattern.substr(at));
  return out;
}
