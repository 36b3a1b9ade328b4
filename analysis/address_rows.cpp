/*
 * Turns the service's answer page into result rows. ExtractRows cuts the link fragments and the
 * title from between fixed marks and joins the title's quoted parts. It then reads the title's
 * script escapes back and walks the links in page order. Links containing "flvcd" or "taobao" are
 * skipped, links naming another scheme go to refused, and the rest are numbered from 1 with the
 * headers, stream and note found after them. Those extras come from a second, regex search whose
 * results are used only when its match count equals AllBetween's. VideoRows gathers the rows of
 * one stream group, and QueryAddress builds the service query.
 */
#include "analysis/address_rows.h"

#include <utility>

#include "analysis/encode_query.h"
#include "analysis/link_headers.h"
#include "analysis/link_note.h"
#include "analysis/link_scheme.h"
#include "analysis/link_stream.h"
#include "text/all_between.h"
#include "text/delimiters.h"
#include "text/regex_object.h"
#include "text/text_build.h"
#include "text/text_change.h"
#include "text/text_search.h"

namespace {

constexpr std::string_view kLinkStart = kAnswerLinkStart;
constexpr std::string_view kLinkEnd = kAnswerLinkEnd;
constexpr std::string_view kTitleStart = kAnswerTitleStart;
constexpr std::string_view kTitleEnd = kAnswerTitleEnd;
// A title the page's script writes as quoted parts joined by plus signs.
constexpr std::string_view kTitleJoint = "\" + \"";
// The script escapes a title is written with where it holds "<", ">" or "&".
constexpr std::pair<std::string_view, std::string_view> kTitleEscapes[] = {
    {"\\x3C", "<"}, {"\\x3E", ">"}, {"\\x26", "&"}};

// What the page says beside a link: its header lines, stream attributes and note.
struct LinkExtras {
  Text headers;
  LinkStream stream;
  Text note;
};

// What is given after each link of the page, in the order in which
// AllBetween yields the links; empty when the two searches disagree.
std::vector<LinkExtras> ExtrasOfLinks(std::string_view pageText, int linkCount) {
  RegexObject regex;
  // The lazy (.*?) takes the shortest run between the marks, one match per link. On a count
  // mismatch the empty result gives every row default extras, so no link gets another link's
  // extras.
  regex.Search(JoinText(EscapePattern(kLinkStart), std::string_view("(.*?)"), EscapePattern(kLinkEnd)),
               pageText);
  if (regex.MatchCount() != linkCount) return {};
  std::vector<LinkExtras> extras(static_cast<std::size_t>(linkCount));
  for (int i = 1; i <= linkCount; ++i) {
    // A position that stays negative means none was reported; that link keeps default extras.
    int position = -2;
    const Text match = regex.MatchText(i, &position);
    if (position < 0) continue;
    // The offset just past this match is where the header, stream and note readers start.
    const std::size_t linkEnd = static_cast<std::size_t>(position) + match.size();
    extras[static_cast<std::size_t>(i - 1)] = {HeadersAfterLink(pageText, linkEnd), StreamAfterLink(pageText, linkEnd),
                                             NoteAfterLink(pageText, linkEnd)};
  }
  return extras;
}

}  // namespace

PageRows ExtractRows(std::string_view pageText) {
  PageRows page;
  AllBetween(pageText, kLinkStart, kLinkEnd, page.links);
  page.title = TextBetween(pageText, kTitleStart, kTitleEnd);
  // The joints go first so the quoted parts become one title, for example "第一\" + \"第二" becomes
  // "第一第二". The escapes are read back after that.
  page.title = ReplaceText(page.title, kTitleJoint, "", 1, -1, false);
  for (const auto& [escape, character] : kTitleEscapes) {
    page.title = ReplaceText(page.title, escape, character, 1, -1, true);
  }
  const std::vector<LinkExtras> extras = ExtrasOfLinks(pageText, page.links.Count());
  for (int linkIndex = 1; linkIndex <= page.links.Count(); ++linkIndex) {
    const Text& link = page.links.At(linkIndex);
    // These tests match exact case ("FLVCD" is kept). Links dropped here make neither a row nor a
    // refused entry.
    if (FindText(link, "flvcd") != -1) continue;
    if (FindText(link, "taobao") != -1) continue;
    if (!ListableAddress(link)) {
      page.refused.push_back({link, AddressScheme(link)});
      continue;
    }
    // Only kept rows are counted, so ids stay consecutive. For example, the fourth link becomes
    // row 2 when the two before it were dropped.
    const int rowCount = static_cast<int>(page.rows.size()) + 1;
    const auto at = static_cast<std::size_t>(linkIndex - 1);
    // Guards the empty extras that ExtrasOfLinks returns on a count mismatch.
    const LinkExtras given = at < extras.size() ? extras[at] : LinkExtras{};
    page.rows.push_back({NumberText(rowCount), page.title, link, given.headers, given.stream, given.note});
  }
  return page;
}

std::vector<AddressRow> VideoRows(const std::vector<AddressRow>& rows, std::size_t index) {
  if (index >= rows.size()) return {};
  if (rows[index].stream.group.empty()) return {rows[index]};
  std::vector<AddressRow> video;
  for (const AddressRow& row : rows) {
    // The scan includes the chosen row itself and keeps list order.
    if (row.stream.group == rows[index].stream.group) video.push_back(row);
  }
  return video;
}

Text QueryAddress(std::string_view typedAddress, std::string_view queryPrefix) {
  // With EncodeQuery's default every byte is escaped, so "ab" becomes "%61%62".
  return JoinText(queryPrefix, EncodeQuery(typedAddress));
}
