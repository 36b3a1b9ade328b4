/*
 * Turns a FetchRecord into a RequestPlan. The method decides whether anything is sent, and the
 * address gives TLS, the port and the URL. The proxy, headers, cookies and redirect slots set the
 * client's remaining choices. TlsPortOf supplies the port for https addresses.
 */
#include "fetch/request_plan.h"

#include <string>

#include "fetch/address_split.h"
#include "fetch/request_headers.h"
#include "text/bytes.h"
#include "text/percent_encoding.h"
#include "text/text_build.h"
#include "text/text_change.h"
#include "text/text_search.h"

namespace {

// The path with the bytes the client cannot take raw (blanks, control bytes,
// DEL) percent-encoded; every other byte stays as it is.
Text EscapedPath(std::string_view path) {
  // Bytes above 0x20 other than 0x7F pass unchanged, bytes above 0x7F included, so "/a b" becomes
  // "/a%20b".
  return PercentEncode(path, [](unsigned char byte) { return byte > 0x20 && byte != 0x7F; });
}

}  // namespace

int TlsPortOf(std::string_view address) {
  Text rest(address);
  const Text scheme = LowerText(LeftText(address, 8));
  if (TextEquals(scheme, "https://")) {
    rest = ReplaceAt(rest, 1, 8);
  } else if (TextEquals(LeftText(scheme, 7), "http://")) {
    rest = ReplaceAt(rest, 1, 7);
  }
  const int slash = FindText(rest, "/");
  const Text hostAndPort = slash > 0 ? LeftText(rest, slash - 1) : rest;
  if (FindText(hostAndPort, ":") < 0) return 443;
  return PortOf(hostAndPort);
}

RequestPlan PlanRequest(const FetchRecord& record) {
  auto slot = [&record](FetchSlot index) -> const Bytes& { return record[index]; };
  const Text address = BytesToText(slot(kAddressSlot));
  const Text method = BytesToText(slot(kMethodSlot));
  const Text headers = BytesToText(slot(kHeadersSlot));
  const Text cookies = BytesToText(slot(kCookiesSlot));
  // The redirect slot counts only when it equals FlagText(true) exactly.
  const bool redirectsAllowed = TextEquals(BytesToText(slot(kRedirectsSlot)), FlagText(true));

  RequestPlan plan;
  plan.post = TextEquals(method, "POST");
  plan.send = plan.post || TextEquals(method, "GET");
  plan.tls = FindText(LowerText(address), "https://") > 0;
  plan.port = plan.tls ? TlsPortOf(address) : PortOf(address);
  plan.url = JoinText(plan.tls ? "https://" : "http://", HostOf(address), ":",
                      std::to_string(plan.port), EscapedPath(PathOf(address)));
  const Text proxy = BytesToText(slot(kProxySlot));
  // A proxy given without a scheme serves http only, so a TLS request then goes direct.
  if (FindText(proxy, "://") > 0) {
    plan.proxy = proxy;  // a whole proxy address: every request goes through it, TLS included
  } else if (!plan.tls && !proxy.empty()) {
    plan.proxy = JoinText("http://", proxy);
  }
  plan.userAgent = UserAgentOf(headers);
  plan.headers = CompleteRequestHeaders(headers, address, method, slot(kPostDataSlot).size(), cookies);
  // A TLS request always uses the cookie store and follows redirects, whatever the cookie and
  // redirect slots say.
  plan.storedCookies = plan.tls || TrimText(cookies).empty();
  plan.followRedirects = plan.tls || redirectsAllowed;
  return plan;
}
