/*
 * Decides, from an accepted request head, how many body bytes the service reads next and whether
 * it owes a "100 Continue", and tells whether a request's carried access may be used on a given
 * listener; each failure fills or returns a Refusal with a status and a reason.
 */
#include "service/request_body.h"

#include <algorithm>

#include "text/ascii.h"

std::optional<BodyPlan> PlanBody(const RequestHead& head, Refusal& refusal) {
  if (head.method != "POST") return BodyPlan{};
  if (head.Count("transfer-encoding") != 0) {
    refusal = {kStatusLengthRequired, "请求体须带 Content-Length，不接受分块传送"};
    return std::nullopt;
  }
  const std::string* length = head.Field("content-length");
  // At most nine digits keeps the value below 10^9, so stoul can neither throw nor overflow before
  // the limit check; a sign, a blank or an empty value is refused here.
  if (length == nullptr || head.Count("content-length") != 1 || length->empty() || length->size() > 9 ||
      !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    refusal = {kStatusLengthRequired, "请求体须带一个 Content-Length"};
    return std::nullopt;
  }
  BodyPlan plan;
  plan.length = static_cast<std::size_t>(std::stoul(*length));
  if (plan.length > kAccessBodyLimit) {
    refusal = {kStatusTooLarge, "请求体太大（超过 " + std::to_string(kAccessBodyLimit >> 20) + " MiB）"};
    return std::nullopt;
  }
  if (const std::string* expect = head.Field("expect")) {
    if (AsciiLowerText(*expect) != "100-continue") {
      refusal = {kStatusExpectationFailed, "不认识的 Expect"};
      return std::nullopt;
    }
    plan.expectContinue = true;
  }
  return plan;
}

std::optional<Refusal> CheckAccess(const CarriedAccess& access, bool local, bool tokenRequired) {
  if (access.login() && !local && !tokenRequired) {
    return Refusal{kStatusForbidden,
                   "这个服务没有口令，不接受登录信息：请用 --token 启动服务，请求带上口令，或用本机的服务"};
  }
  return std::nullopt;
}
