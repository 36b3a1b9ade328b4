/*
 * Parses extractor version text as dot-separated decimal groups, and builds comparison and age
 * checks on that parse. VersionNumbers is the single parser: CleanVersion, CompareVersions and
 * ReleaseDay all go through it, so they agree on what counts as a version. ReleaseDay reads the
 * first three groups as a calendar date in days since 1970-01-01, and VersionOutdated compares
 * that date with a day count such as Today().
 */
#include "extractor/extractor_version.h"

#include <chrono>

namespace {

// Nine digits keep each group below 10^9, so number * 10 never overflows even a 32-bit long. A
// tenth digit rejects the text.
constexpr std::size_t kMaxDigits = 9;

std::string_view FirstLineTrimmed(std::string_view text) {
  // With no newline, find returns npos and the whole text is kept.
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::vector<long>> VersionNumbers(std::string_view text) {
  text = FirstLineTrimmed(text);
  std::vector<long> numbers;
  std::size_t digits = 0;
  long number = 0;
  // The loop also runs at i == size, so the last group is closed there. An empty text, or one
  // ending in ".", closes a group with no digits and is rejected.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0) return std::nullopt;
      numbers.push_back(number);
      digits = 0;
      number = 0;
    } else if (text[i] >= '0' && text[i] <= '9' && digits < kMaxDigits) {
      number = number * 10 + (text[i] - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

std::string CleanVersion(std::string_view text) {
  return VersionNumbers(text) ? std::string(FirstLineTrimmed(text)) : std::string();
}

int CompareVersions(std::string_view a, std::string_view b) {
  const std::optional<std::vector<long>> left = VersionNumbers(a);
  const std::optional<std::vector<long>> right = VersionNumbers(b);
  // Gives 1 when only `a` parses, -1 when only `b` parses, and 0 when neither does.
  if (!left || !right) return (left ? 1 : 0) - (right ? 1 : 0);
  // For "2025.01.15.232718" against "2025.01.15", the first three groups are equal and the right
  // side runs out at i == 3, so the result is 1.
  for (std::size_t i = 0; i < left->size() || i < right->size(); ++i) {
    if (i == left->size()) return -1;
    if (i == right->size()) return 1;
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  }
  return 0;
}

std::optional<std::int64_t> ReleaseDay(std::string_view version) {
  const std::optional<std::vector<long>> numbers = VersionNumbers(version);
  if (!numbers || numbers->size() < 3) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>((*numbers)[0])),
                                         std::chrono::month(static_cast<unsigned>((*numbers)[1])),
                                         std::chrono::day(static_cast<unsigned>((*numbers)[2]))};
  // The explicit range checks come before the cast values are trusted. date.ok() rejects days such
  // as "2023.02.30" and month or day 0.
  if ((*numbers)[0] < 1970 || (*numbers)[0] > 9999 || (*numbers)[1] > 12 || (*numbers)[2] > 31 || !date.ok()) {
    return std::nullopt;
  }
  // sys_days counts whole days from 1970-01-01, so "1970.01.02" gives 1.
  return std::chrono::sys_days(date).time_since_epoch().count();
}

std::int64_t Today() {
  return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()).time_since_epoch().count();
}

bool VersionOutdated(std::string_view version, std::int64_t today) {
  const std::optional<std::int64_t> released = ReleaseDay(version);
  // The comparison is strict: 60 days after release is not outdated, 61 is. A version without a
  // valid date is never outdated.
  return released && today - *released > kOutdatedAfterDays;
}

std::string ExtractorVersionNote(std::string_view version, std::int64_t today) {
  std::string note = "解析器版本 " + std::string(version);
  if (VersionOutdated(version, today)) note += " 已过旧，请更新解析器";
  return note;
}
