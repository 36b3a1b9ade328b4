#include "analysis/answer_page.h"

#include "fetch/fetch_page.h"
#include "text/bytes.h"

Text FetchAnswerPage(std::string_view typedAddress, std::string_view queryPrefix,
                     std::optional<int> timeLimitSeconds, std::string* error,
                     const AnalysisAccess& /*access*/) {
  Text query = QueryAddress(typedAddress, queryPrefix);
  FetchOptions options;
  options.timeLimit = timeLimitSeconds;
  options.error = error;
  return BytesToText(FetchPage(query, options));
}
