// The versions the extractor reports with --version: dated releases such as
// "2023.03.04" or "2025.01.15.232718", compared number by number, and how old
// a release is by the date its version names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The numbers of `text` (its first line, blanks around it ignored) when it is
// a version: one or more groups of at most 9 digits separated by single dots.
// Nothing otherwise.
std::optional<std::vector<long>> VersionNumbers(std::string_view text);

// The first line of `text` without blanks around it when it is a version
// (VersionNumbers); empty otherwise.
std::string CleanVersion(std::string_view text);

// Below, above or equal to zero as `a` is older than, newer than or the same
// as `b`, number by number (a missing number counts as older: "2024.01.01" is
// older than "2024.01.01.1"). A text that is not a version is older than any
// version; two such texts are equal.
int CompareVersions(std::string_view a, std::string_view b);

// Days from 1970-01-01 to the release date the version names (its first three
// numbers as year, month and day); nothing when they do not form a date.
std::optional<std::int64_t> ReleaseDay(std::string_view version);

// Days from 1970-01-01 to today (UTC).
std::int64_t Today();

// Releases older than this many days are called out of date.
inline constexpr int kOutdatedAfterDays = 60;

// True when `version` names a release date more than kOutdatedAfterDays
// before `today`; false for a version without a date.
bool VersionOutdated(std::string_view version, std::int64_t today);

// What a failure's title says about the extractor: "解析器版本 VERSION", or,
// when VersionOutdated, "解析器版本 VERSION 已过旧，请更新解析器" (UTF-8).
std::string ExtractorVersionNote(std::string_view version, std::int64_t today);
