#include "service/answer_writer.h"

#include <cstdio>

#include "analysis/address_rows.h"
#include "text/code_page.h"

namespace {

constexpr std::size_t kTitleUnits = 300;

std::string Utf8ToGbk(std::string_view utf8) {
  return EncodeText(DecodeText(utf8, kUtf8CodePage), kGbkCodePage);
}

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += '%';
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

bool Unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string WithoutLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

std::string PageHead(std::string_view gbkTitle) {
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\">\n<script>";
  page += kAnswerTitleStart;
  page += gbkTitle;
  page += kAnswerTitleEnd;
  page += "</script></head>\n<body>\n";
  return page;
}

constexpr std::string_view kPageEnd = "</body></html>\n";

}  // namespace

std::string AnswerTitle(std::string_view utf8Title) {
  std::u16string wide = DecodeText(utf8Title, kUtf8CodePage);
  if (wide.size() > kTitleUnits) wide.resize(kTitleUnits);
  std::u16string safe;
  safe.reserve(wide.size());
  for (char16_t unit : wide) {
    if (unit == u'"') unit = u'\'';
    else if (unit == u'\\') unit = u'/';
    else if (unit < 0x20 || unit == 0x7F || unit == 0x85 || unit == 0x2028 || unit == 0x2029) unit = u' ';
    if (unit == u'<') safe += u"\\x3C";
    else if (unit == u'>') safe += u"\\x3E";
    else if (unit == u'&') safe += u"\\x26";
    else safe += unit;
  }
  return EncodeText(safe, kGbkCodePage);
}

std::string AnswerHref(std::string_view url) {
  std::string href;
  href.reserve(url.size());
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    const bool escape = byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' ||
                        c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
    if (escape) {
      AppendEscape(href, byte);
    } else {
      href += c;
    }
  }
  return href;
}

std::string AnswerHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string lines;
  for (const auto& [name, value] : headers) {
    lines += WithoutLineBreaks(name) + ": " + WithoutLineBreaks(value) + "\n";
  }
  const std::string gbk = Utf8ToGbk(lines);
  std::string encoded;
  encoded.reserve(gbk.size() * 2);
  for (char c : gbk) {
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte)) {
      encoded += c;
    } else {
      AppendEscape(encoded, byte);
    }
  }
  return encoded;
}

std::string AnswerPage(std::string_view utf8Title, const std::vector<AnswerLink>& links) {
  const AnswerBounds unbounded{links.size(), std::string::npos};
  return *BoundedAnswerPage(utf8Title, links, unbounded);
}

std::optional<std::string> BoundedAnswerPage(std::string_view utf8Title, const std::vector<AnswerLink>& links,
                                             const AnswerBounds& bounds) {
  if (links.size() > bounds.maxLinks) return std::nullopt;
  std::string page = PageHead(AnswerTitle(utf8Title));
  for (std::size_t i = 0; i < links.size(); ++i) {
    page += kAnswerLinkStart;
    page += AnswerHref(links[i].url);
    page += kAnswerLinkEnd;
    if (!links[i].headers.empty()) page += " data-headers=\"" + AnswerHeaders(links[i].headers) + "\"";
    page += StreamAttributes(links[i].stream);
    page += '>';
    page += std::to_string(i + 1);
    page += "</a><br>\n";
    if (page.size() > bounds.maxBytes) return std::nullopt;
  }
  page += kPageEnd;
  if (page.size() > bounds.maxBytes) return std::nullopt;
  return page;
}

std::string FailurePage(std::string_view utf8Reason, std::string_view detail) {
  std::string title(utf8Reason);
  if (!detail.empty()) {
    title += "：";
    title += detail;
  }
  return PageHead(AnswerTitle(title)) + std::string(kPageEnd);
}
