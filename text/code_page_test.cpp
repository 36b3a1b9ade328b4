/*
 * Checks the code-page conversions: GBK and UTF-8 in both directions, BIG5 into GBK with and
 * without simplifying, UTF-16 byte buffers with their zero terminator, and DecodeText and
 * EncodeText for GBK. Most tests compare against fixed byte strings. The DecodeText test instead
 * runs the ICU converter, opened by name, as the reference: it feeds both seeded random bytes and
 * every lead/trail pair, and the two must agree unit for unit. Throughout, a character the target
 * code page lacks is expected as a single "?".
 */
#include "text/code_page.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <random>
#include <vector>

#include "text/gbk_literal.h"
#include "text/simplified_chinese.h"

namespace {

// BIG5 bytes of 繁體中文.
const std::string kBig5Traditional = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5";

TEST(Utf8ToAnsi, ConvertsToGbk) {
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD\xE6\x96\x87"), "\xD6\xD0\xCE\xC4");  // 中文
  EXPECT_EQ(Utf8ToAnsi("plain ascii"), "plain ascii");
  // Empty input gives empty output, not a lone terminator byte.
  EXPECT_EQ(Utf8ToAnsi(""), "");
  // A Hangul syllable has no GBK form and becomes "?".
  EXPECT_EQ(Utf8ToAnsi("a\xEA\xB0\x80" "b"), "a?b");
  // The input ends at its first zero byte.
  EXPECT_EQ(Utf8ToAnsi(std::string("ab\0cd", 5)), "ab");
}

// Each row is checked in both directions, so each GBK column must be exactly the image of its
// UTF-8 column. Unlike Utf8ToAnsi, a zero byte in the middle is carried through: the last row is 5
// UTF-8 bytes against 4 GBK bytes, because the Chinese character takes 3 bytes in UTF-8 and 2 in
// GBK.
TEST(CodePage, CrossesBetweenGbkAndUtf8) {
  struct Row {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  const std::vector<Row> rows = {
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
      {"ASCII", "plain ascii", "plain ascii"},
      {"empty", "", ""},
      {"zero bytes stay", std::string("a\0\xE4\xB8\xAD", 5), std::string("a\0\xD6\xD0", 4)},
  };
  for (const Row& row : rows) {
    // Labels any failure inside the loop with the row's name.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf8ToGbk(row.utf8), row.gbk);
    EXPECT_EQ(GbkToUtf8(row.gbk), row.utf8);
  }
  // Checked in one direction only, because the "?" cannot decode back to the missing syllable.
  EXPECT_EQ(Utf8ToGbk("a\xEA\xB0\x80" "b"), "a?b");  // a Hangul syllable GBK lacks
}

// The same BIG5 bytes give traditional characters through Big5ToGbk and simplified ones through
// Big5ToGbkSimplified; ASCII and empty input pass through unchanged.
TEST(Big5ToGbkSimplified, MakesSimplifiedGbk) {
  EXPECT_EQ(Big5ToGbkSimplified(kBig5Traditional), Gbk("繁体中文"));
  EXPECT_EQ(Big5ToGbk(kBig5Traditional), Gbk("繁體中文"));
  EXPECT_EQ(Big5ToGbkSimplified("ascii"), "ascii");
  EXPECT_EQ(Big5ToGbkSimplified(""), "");
}

TEST(Big5ToGbk, KeepsGoingPastACharacterGbkLacks) {
  // BIG5 0xA1 0x45 is the hyphenation point U+2027, which GBK lacks: it
  // becomes "?" and the rest of the text is kept.
  EXPECT_EQ(Big5ToGbk("\xA4\xA4\xA1\x45\xA4\xE5"), Gbk("中") + "?" + Gbk("文"));
  // The same holds after simplifying: the characters before the gap come out simplified, and the
  // one after it is kept.
  EXPECT_EQ(Big5ToGbkSimplified("\xC1\x63\xC5\xE9\xA1\x45\xA4\xA4"), Gbk("繁体") + "?" + Gbk("中"));
}

// Each traditional GBK character is replaced by a simplified one of the same byte length, so the
// size check holds; text that is already simplified, ASCII included, comes back unchanged.
TEST(ToSimplified, KeepsLengthAndSimplifiedText) {
  const std::string traditional = Gbk("電腦視頻");
  const std::string simplified = ToSimplified(traditional);
  EXPECT_EQ(simplified, Gbk("电脑视频"));
  EXPECT_EQ(simplified.size(), traditional.size());
  EXPECT_EQ(ToSimplified(Gbk("简体abc")), Gbk("简体abc"));
  // A lone lead byte at the end stays as it is.
  EXPECT_EQ(ToSimplified("x\xB0"), "x\xB0");
}

TEST(Wide, RoundTripsWithTerminator) {
  Bytes wide = TextToWide("\xE4\xB8\xAD" "a");
  // U+4E2D is stored low byte first, then 'a' and its zero byte, then the zero unit: 2 x (2 + 1) =
  // 6 bytes.
  EXPECT_EQ(wide, (Bytes{0x2D, 0x4E, 'a', 0, 0, 0}));
  EXPECT_EQ(WideToText(wide, kGbkCodePage), "\xD6\xD0" "a");
  // Without a code page, WideToText uses kAnsiCodePage, which here must give the same GBK bytes as
  // asking for kGbkCodePage.
  EXPECT_EQ(WideToText(wide), "\xD6\xD0" "a");
  EXPECT_EQ(TextToWide(""), (Bytes{0, 0}));
  // Conversion stops at the first zero unit, so the trailing 'b' is dropped.
  EXPECT_EQ(WideToText(Bytes{'a', 0, 0, 0, 'b', 0}), "a");
  EXPECT_EQ(TextToWide(Gbk("中"), kGbkCodePage), (Bytes{0x2D, 0x4E, 0, 0}));
}

}  // namespace

namespace {

// The converter itself, as an oracle for the program's table-driven path.
std::u16string ConverterDecode(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-936-2000", &status);
  // The buffer gets one unit per input byte plus one, and is then cut to the length the converter
  // reports.
  std::u16string wide(text.size() + 1, u'\0');
  int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(wide.data()),
                                 static_cast<int32_t>(wide.size()), text.data(),
                                 static_cast<int32_t>(text.size()), &status);
  ucnv_close(converter);
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

TEST(DecodeText, GbkMatchesTheConverterOnAnyBytes) {
  // The fixed seed makes the inputs the same on every run. Lengths run from 1 to 64, and bytes
  // from 1 to 255, so no zero byte appears.
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::string text(1 + random() % 64, '\0');
    for (char& c : text) c = static_cast<char>(1 + random() % 255);
    EXPECT_EQ(DecodeText(text, kGbkCodePage), ConverterDecode(text)) << "round " << round;
  }
  std::string every;
  // Every lead from 0x81 to 0xFE is paired with every trail from 0x40 to 0xFE: 126 x 191 = 24066
  // pairs, decoded as one string.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      every.push_back(static_cast<char>(lead));
      every.push_back(static_cast<char>(trail));
    }
  }
  EXPECT_EQ(DecodeText(every, kGbkCodePage), ConverterDecode(every));
}

TEST(EncodeText, GbkRoundTripsAndMarksMissingCharacters) {
  const std::string text = Gbk("中文 abc ，。") + "\x80";
  // ASCII, a space, full-width punctuation and a trailing 0x80 byte must all survive decode
  // followed by encode.
  EXPECT_EQ(EncodeText(DecodeText(text, kGbkCodePage), kGbkCodePage), text);
  // A Hangul syllable, a character beyond the BMP given as a surrogate pair, and an unpaired high
  // surrogate each become exactly one "?".
  EXPECT_EQ(EncodeText(u"a\uAC00b", kGbkCodePage), "a?b");
  EXPECT_EQ(EncodeText(u"a\U0001F600b", kGbkCodePage), "a?b");
  EXPECT_EQ(EncodeText(std::u16string(u"a\xD800" u"b"), kGbkCodePage), "a?b");
}

}  // namespace
