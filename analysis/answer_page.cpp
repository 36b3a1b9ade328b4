#include "analysis/answer_page.h"

#include "analysis/access_body.h"
#include "fetch/fetch_page.h"
#include "text/bytes.h"

Text FetchAnswerPage(std::string_view typedAddress, std::string_view queryPrefix,
                     std::optional<int> timeLimitSeconds, std::string* error,
                     const AnalysisAccess& access) {
  Text query = QueryAddress(typedAddress, queryPrefix);
  FetchOptions options;
  options.timeLimit = timeLimitSeconds;
  options.error = error;
  if (!access.empty()) {
    // The access travels in a POST body, never in the address, so that no
    // log of requests keeps it.
    std::string why;
    const std::optional<CarriedAccess> carried = CarryAccess(access, why);
    if (!carried) {
      if (error != nullptr) *error = why;
      return Text();
    }
    const std::string body = AccessBody(*carried);
    options.method = 1;
    options.postData = TextToBytes(body);
    options.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  }
  return BytesToText(FetchPage(query, options));
}
