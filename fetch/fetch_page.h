// FetchPage: the one call through which Polvane fetches a web page. It blocks
// its caller but keeps the caller's window alive while it waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fetch/connect_check.h"
#include "fetch/fetch_limits.h"
#include "text/code_page.h"
#include "text/text.h"

// The result of a fetch whose worker did not end within the time limit, in
// GBK.
inline const Text kFetchTimeoutMessage =
    Utf8ToGbk("超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。");

struct FetchOptions {
  int method = 0;                      // 1 = POST, anything else GET
  Text proxy;                          // "host:port" of an http proxy for http requests, or a
                                       // whole proxy address (scheme://...) for every request;
                                       // empty = direct
  Text headers;                        // extra header lines, each ending in "\r\n"
  Bytes postData;
  Text cookies;                        // value of a Cookie line
  std::optional<int> timeLimit;        // seconds; default 60
  Text* responseHeaders = nullptr;     // out, filled only when given
  int conversion = 0;                  // 0 as received, 1 UTF-8 -> GBK, 2 BIG5 -> simplified GBK
  Text* responseCookies = nullptr;     // out, filled only when given
  std::optional<bool> allowRedirects;  // default true
  std::int64_t bodyLimit = kDefaultBodyLimit;  // bytes; a larger body fails the request
  std::string* error = nullptr;        // out, when given: why the request failed, in
                                       // English; empty when an answer arrived whole
  ConnectCheck mayConnect;             // when given, asked before every connection (see
                                       // connect_check.h); a refused one fails the request
  bool environmentProxy = false;       // with no `proxy`: http_proxy, https_proxy, all_proxy
                                       // and no_proxy decide, as curl reads them; else direct
};

// Fetches `address` over HTTP on a worker thread and returns the response
// body, as received or converted to GBK (a converted body ends at its first
// zero byte). First puts "http://" in front of `address`, in the caller's
// variable, unless it starts with "http://" or "https://" (exact case). While
// it waits it runs the calling thread's events. When given, the out-parameters
// receive the final response's raw headers and the cookies it set
// ("name=value;" each).
// Failure: a blank address gives empty Bytes and sends nothing; a request that
// gets no response (no connection, connection closed before an answer) gives
// empty Bytes and empty out-parameters, and a body cut short gives what arrived;
// a worker still busy after the time limit (a negative one counts as 0) gives
// the bytes of kFetchTimeoutMessage, leaves the out-parameters untouched and
// is told to stop. A body over the body limit, headers over a bound of their
// own, and an https address redirected to plain http fail the request as
// one that got no response. When the program is ending (UiServices::EndWaits)
// the wait gives up at once and gives empty Bytes; the worker is told to stop.
// An answer with an error status is a page like any other.
Bytes FetchPage(Text& address, const FetchOptions& options = {});
