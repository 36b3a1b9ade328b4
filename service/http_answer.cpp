/*
 * Builds one complete HTTP/1.1 response as a string: a status line with its reason phrase, the
 * fixed fields, the per-status extras, and a Content-Length counted in body bytes, followed by the
 * body.
 */
#include "service/http_answer.h"

namespace {

std::string_view StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    // Any status not listed gets the reason phrase "Error".
    default: return "Error";
  }
}

}  // namespace

std::string HttpResponse(int status, std::string_view body) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(StatusText(status)) + "\r\n";
  response +=
      "Content-Type: text/html; charset=GBK\r\n"
      "Content-Security-Policy: default-src 'none'\r\n"
      "X-Content-Type-Options: nosniff\r\n"
      "Cache-Control: no-store\r\n"
      "Connection: close\r\n";
  if (status == 401) response += "WWW-Authenticate: Bearer\r\n";
  // A 405 names the two methods the service answers.
  if (status == 405) response += "Allow: GET, POST\r\n";
  // The length is the body's byte count, so a GBK body is counted in bytes, not characters.
  response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  response.reserve(response.size() + body.size());
  response += body;
  return response;
}
