/*
 * Builds GBK answer pages in the layout of the parsing service, for tests. AnswerPage writes the
 * title script line, then one AnswerLink tag a line for each link. PlainAnswerPage turns bare
 * addresses into links with no header lines and the default stream.
 */
#include "analysis/test_answer_page.h"

#include "analysis/link_headers.h"
#include "text/gbk_literal.h"

std::string AnswerLink(std::string_view address, std::string_view headerLines, const LinkStream& stream) {
  std::string tag = "<a href=\"" + std::string(address) + "\" target=\"_blank\"";
  if (!headerLines.empty()) {
    // The headers attribute appears only when there are header lines. Its value is
    // EncodeHeaderLines of them, closed by the quote added here.
    tag += std::string(kHeadersAttributeStart) + EncodeHeaderLines(headerLines) + "\"";
  }
  tag += StreamAttributes(stream);
  // StreamAttributes follows the headers attribute and comes before the tag's closing ">".
  return tag + ">" + Gbk("下载") + "</a>\n";
}

std::string AnswerTitleLine(std::string_view title) {
  return "<script>document.title = \"" + std::string(title) + "- FLVCD" + Gbk("硕鼠官网") + "|FLV" +
         Gbk("下载") + "\";</script>\n";
}

std::string AnswerPage(std::string_view title, const std::vector<AnswerPageLink>& links) {
  std::string page = "<html><body>\n" + AnswerTitleLine(title);
  for (const AnswerPageLink& link : links) page += AnswerLink(link.address, link.headerLines, link.stream);
  return page + "</body></html>\n";
}

std::string PlainAnswerPage(std::string_view title, const std::vector<std::string>& addresses) {
  std::vector<AnswerPageLink> links;
  // Each link gets empty header lines and the default LinkStream.
  for (const std::string& address : addresses) links.push_back({address, ""});
  return AnswerPage(title, links);
}
