// Runs arbitrary patterns over arbitrary subjects with every option; the
// engine's own limits keep each search bounded in time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/regex_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  // split runs from 1 to size-1 and the subject starts at 1 + split; e.g. size 10 and data[1] 20
  // give split 3, pattern bytes 2 and 3, subject bytes 4 to 9. Split 1 gives an empty pattern.
  const std::size_t split = 1 + data[1] % (size - 1);
  const std::string_view pattern(reinterpret_cast<const char*>(data + 2), split > 1 ? split - 1 : 0);
  const std::string_view subject(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
  RegexObject regex;
  if (!regex.Search(pattern, subject, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0)) return 0;
  const int matches = regex.MatchCount();
  if (matches < 0) __builtin_trap();
  // Indices are walked from 1 up to the counts reported, and what counts is that each call
  // returns, not its text.
  for (int i = 1; i <= matches; ++i) {
    int position = -1;
    regex.MatchText(i, &position);
    for (int group = 1; group <= regex.SubMatchCount(); ++group) regex.SubMatchText(i, group, &position);
  }
  regex.ReplaceMatches(std::string_view("[$1$&$`$'$$]"));
  return 0;
}
