/*
 * Checks the note words for each mix of known facts. Also checks that a note reaches its row of
 * the answer page in GBK, leaving the row's address, headers and title as they would be without
 * it.
 */
#include "service/link_note_words.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"
#include "service/answer_writer.h"
#include "text/gbk_literal.h"

namespace {

TEST(ContentWords, SaysWhatIsKnownAndNothingMore) {
  struct Row {
    const char* name;
    ContentFacts facts;
    std::string words;
  };
  // Sizes: 13107200 is 12.5 MiB, 3<<20 is 3.0 MiB, 2684354560 is 2.5 GiB, 870400 is 850 KiB, and 3
  // bytes round up to 1 KB. An audio role shows even with roleKnown false, and its 720 height is
  // left out.
  const std::vector<Row> rows = {
      {"nothing known", {}, ""},
      {"both, height and size", {TrackRole::kBoth, true, 1080, 13107200}, "画面和声音，1080p，12.5 MB"},
      {"picture only", {TrackRole::kVideo, false, 720}, "仅画面，720p"},
      {"sound only has no height", {TrackRole::kAudio, false, 720, 3 << 20}, "仅声音，3.0 MB"},
      {"unknown content, height only", {TrackRole::kBoth, false, 480}, "480p"},
      {"an estimate", {TrackRole::kBoth, true, 0, 2684354560, true}, "画面和声音，约 2.5 GB"},
      {"under a mebibyte", {TrackRole::kBoth, false, 0, 870400}, "850 KB"},
      {"a few bytes", {TrackRole::kBoth, false, 0, 3}, "1 KB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ContentWords(row.facts), row.words);
  }
}

// The words reach the row in GBK; the address, headers and title stay as
// they were without them.
TEST(AnswerNote, ReachesTheRowBesideItsLink) {
  const HeaderFields headers = {{"Referer", "http://a/"}};
  const std::string noted = AnswerPage("标题", {{"http://a/1.mp4", headers, {}, "仅画面，1080p"},
                                                {"http://a/2.m4a", {}, {}, "line\nbreak \"<>"},
                                                {"http://a/3.mp4", {}}});
  const std::string plain = AnswerPage("标题", {{"http://a/1.mp4", headers}, {"http://a/2.m4a", {}}, {"http://a/3.mp4", {}}});
  const PageRows rows = ExtractRows(noted);
  const PageRows without = ExtractRows(plain);
  ASSERT_EQ(rows.rows.size(), 3u);
  // The UTF-8 note comes back from the page as GBK bytes.
  EXPECT_EQ(rows.rows[0].note, Gbk("仅画面，1080p"));
  // The newline in the note comes back as a space, and quotes and angle brackets come back as they
  // were.
  EXPECT_EQ(rows.rows[1].note, "line break \"<>");
  EXPECT_EQ(rows.rows[2].note, "");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.rows[i].address, without.rows[i].address);
    EXPECT_EQ(rows.rows[i].headers, without.rows[i].headers);
    EXPECT_EQ(rows.rows[i].title, without.rows[i].title);
  }
  // Adding notes must not change how many links the page holds.
  EXPECT_EQ(rows.links.Count(), without.links.Count());
  // A 300-character note yields no note at all.
  EXPECT_EQ(AnswerNote(std::string(300, 'x')), "");
}

}  // namespace
