/*
 * Scans the query of a request target pair by pair, split on "&" and cut at any "#", and
 * percent-decodes the value of the first pair whose name matches the key exactly.
 */
#include "service/query_value.h"

#include "text/percent_encoding.h"

std::optional<std::string> QueryValue(std::string_view target, std::string_view key) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  const std::size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    // With no "&" left, substr(0, npos) takes the whole remaining query as the last pair.
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    if (name == key) {
      // A bare key such as "kw" with no "=" yields an empty value rather than nothing.
      return equals == std::string_view::npos ? std::string() : PercentDecode(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}
