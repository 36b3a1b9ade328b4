/*
 * Tests the note attribute: reading it from tags built around the answer link delimiters, and
 * writing it so that no quote or angle bracket survives. On a whole page it checks that notes land
 * on the right rows and change nothing else ExtractRows gives.
 */
#include "analysis/link_note.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"
#include "analysis/link_headers.h"
#include "analysis/test_answer_page.h"
#include "text/gbk_literal.h"

namespace {

// A tag as the service writes it, with `afterLink` between the link's end
// delimiter and the tag's ">".
std::string Tag(std::string_view afterLink) {
  // The result has the shape of one answer line, so ExtractRows can read it among other links.
  return std::string(kAnswerLinkStart) + "http://h/v.mp4" + std::string(kAnswerLinkEnd) + std::string(afterLink) +
         ">1</a><br>\n";
}

// The last row puts its note after a ">", in another tag, so nothing is read.
TEST(NoteAfterLink, ReadsTheWordsOrNothing) {
  const std::string words = Gbk("仅画面，1080p，12.5 MB");
  const std::string headers = std::string(kHeadersAttributeStart) + EncodeHeaderLines("Referer: http://h/\n") + "\"";
  struct Row {
    const char* name;
    std::string afterLink;
    std::string note;
  };
  const std::vector<Row> rows = {
      {"alone", NoteAttribute(words), words},
      {"after the headers", headers + NoteAttribute(words), words},
      {"before the stream attributes", headers + NoteAttribute(words) + " data-stream=\"hls\"", words},
      {"none", headers, ""},
      {"control bytes become blanks", " data-note=\"a%0Ab%09c%00\"", "a b c "},
      {"a byte that must have been encoded", " data-note=\"a b\"", ""},
      {"unclosed", " data-note=\"abc", ""},
      {"too long", " data-note=\"" + std::string(kMaxNoteBytes + 1, 'x') + "\"", ""},
      {"in the next tag", "><a data-note=\"x\"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string page = Tag(row.afterLink);
    // linkEnd is just past the link's end delimiter, where afterLink begins.
    const std::size_t linkEnd = page.find(kAnswerLinkEnd) + kAnswerLinkEnd.size();
    EXPECT_EQ(NoteAfterLink(page, linkEnd), row.note);
  }
  // A linkEnd beyond a three-byte page gives an empty note.
  EXPECT_EQ(NoteAfterLink("abc", 10), "");
}

TEST(NoteAttribute, EncodesWhatCouldEndTheTag) {
  // The quote, ">" and "<" become %22, %3E and %3C, so a note cannot close the attribute or the
  // tag.
  EXPECT_EQ(NoteAttribute("a\"><b"), " data-note=\"a%22%3E%3Cb\"");
  EXPECT_EQ(NoteAttribute(""), "");
  EXPECT_EQ(NoteAttribute(std::string(kMaxNoteBytes + 1, 'x')), "");
}

// A note changes neither the links, the title, the headers nor the stream.
TEST(NoteAfterLink, RowsCarryItBesideTheirLinks) {
  // The first link carries headers and HLS stream attributes, the second a note written by Tag,
  // and the third nothing.
  const std::string page = AnswerTitleLine(Gbk("标题")) + "\n" +
                           AnswerLink("http://h/a.mp4", "Referer: http://h/\n", {StreamKind::kHls, "", TrackRole::kBoth, ""}) +
                           "\n" + Tag(NoteAttribute(Gbk("画面和声音"))) +
                           AnswerLink("http://h/c.mp4") + "\n";
  std::string noted = page;
  const std::string firstEnd = "http://h/a.mp4" + std::string(kAnswerLinkEnd);
  // Finds the closing quote of the only data-headers value; the first note is inserted right after
  // it, so the headers come first and the note follows.
  const std::size_t headersEnd = noted.find('"', noted.find(kHeadersAttributeStart) + kHeadersAttributeStart.size());
  noted.insert(headersEnd + 1, NoteAttribute(Gbk("仅声音")));
  const PageRows plain = ExtractRows(page);
  const PageRows rows = ExtractRows(noted);
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.title, Gbk("标题"));
  // Each note must land on its own row: the inserted one on row 0, Tag's on row 1, none on row 2.
  EXPECT_EQ(rows.rows[0].note, Gbk("仅声音"));
  EXPECT_EQ(rows.rows[1].note, Gbk("画面和声音"));
  EXPECT_EQ(rows.rows[2].note, "");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.rows[i].address, plain.rows[i].address);
    EXPECT_EQ(rows.rows[i].headers, plain.rows[i].headers);
    EXPECT_EQ(rows.rows[i].stream, plain.rows[i].stream);
  }
  // The first link's address and end delimiter remain intact after the insertion.
  EXPECT_NE(noted.find(firstEnd), std::string::npos);
}

}  // namespace
