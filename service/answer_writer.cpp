#include "service/answer_writer.h"

#include <cstdio>

#include "analysis/address_rows.h"
#include "analysis/link_headers.h"
#include "analysis/link_note.h"
#include "text/code_page.h"
#include "text/percent_encoding.h"

namespace {

constexpr std::size_t kTitleUnits = 300;

// The bytes a link keeps as they are in the page: none that may not stand in
// an address or would end the link.
bool KeptInHref(unsigned char byte) {
  return byte > 0x20 && byte < 0x7F &&
         std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) == std::string_view::npos;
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

std::string AnswerHref(std::string_view url) { return PercentEncode(url, KeptInHref); }

std::string AnswerHeaders(const HeaderFields& headers) {
  std::string lines;
  for (const auto& [name, value] : headers) {
    lines += WithoutLineBreaks(name) + ": " + WithoutLineBreaks(value) + "\n";
  }
  return EncodeHeaderLines(Utf8ToGbk(lines));
}

std::string AnswerNote(std::string_view utf8Note) {
  return NoteAttribute(Utf8ToGbk(WithoutLineBreaks(std::string(utf8Note))));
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
    if (!links[i].headers.empty()) page += std::string(kHeadersAttributeStart) + AnswerHeaders(links[i].headers) + "\"";
    page += AnswerNote(links[i].note);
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
