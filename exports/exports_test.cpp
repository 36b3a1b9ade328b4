/*
 * Checks the export formats for a results list. ExportRows turns address rows into named rows with
 * their headers split into lines. ExportText renders those rows as plain addresses, an aria2 input
 * file, an M3U playlist, an ffconcat list, or a curl or ffmpeg script, and LeftOut lists the rows
 * a format cannot carry. Some tests compare exact text; others write the output into a fresh
 * folder and run aria2c, sh, bash or ffmpeg on it against local servers, checking which paths were
 * requested and which files arrived. RunIn keeps each child's output in run.log so that a failed
 * expectation can print it.
 */
#include "exports/exports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "analysis/link_headers.h"
#include "analysis/test_answer_page.h"
#include "fetch/test_http_server.h"
#include "platform/system.h"
#include "queue/test_file_server.h"
#include "streams/test_stream_site.h"
#include "testing/child_process.h"
#include "testing/test_folder.h"
#include "text/gbk_literal.h"

namespace {

// Wraps the one string as the single part WriteWholeFileParts takes, and returns whether the write
// succeeded.
bool WriteText(const Path& path, const std::string& text) {
  const std::string_view parts[] = {text};
  return WriteWholeFileParts(path, parts);
}

// Runs a program in `directory` with its output added to `directory`/run.log;
// its exit status, or -1 when it could not run.
int RunIn(const std::vector<std::string>& arguments, const Path& directory) {
  const ChildRun run = RunChild(arguments, {directory, {}, ""});
  // Reading run.log before writing it keeps the output of earlier commands in the same folder, so
  // the log shows every command of the test.
  WriteText(directory + "run.log", Content(directory + "run.log") + run.out + run.err);
  return run.exitCode;
}

// Both values hold a single quote, double quotes, $ and backticks, so a script that quoted them
// wrongly would change or break them rather than send them as they are.
const std::string kReferer = "http://site.example/it's \"here\" $HOME `id`";
const std::string kAgent = "Agent/1.0 (it's; $x; `y`)";

// Rows whose addresses and headers hold quotes, spaces, $, backticks and
// non-ASCII characters, served by `server` only with their headers.
std::vector<ExportRow> AwkwardRows(FileServer& server, const std::string& content, const std::string& suffix) {
  ServedFile file{content};
  file.referer = kReferer;
  file.userAgent = kAgent;
  // The first path holds a quote, spaces, $ and backticks; the second (finished next) holds GBK
  // bytes, double quotes, & and parentheses; the third is plain. Each path then gets `suffix`, so
  // the files carry the extension the test's tool expects.
  std::vector<std::string> paths = {"/it's a $file `x`", "/", "/plain"};
  paths[1].append(Gbk("视频")).append("/\"q\" & (1)");
  for (std::string& path : paths) path.append(suffix);
  std::vector<AddressRow> rows;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The server answers a path only when the request carries this referer and agent, so a tool
    // that drops or mangles a header fails to fetch.
    server.Add(paths[i], file);
    // Ids 1, 2 and 3 make ExportRows name the rows "TITLE - 01", "- 02" and "- 03" with the suffix
    // as extension.
    rows.push_back({std::to_string(i + 1), Gbk("标题 '$x'"), server.base() + paths[i],
                    "Referer: " + kReferer + "\r\nUser-Agent: " + kAgent + "\r\n"});
  }
  return ExportRows(rows);
}

// Single quotes wrap the text and each ' becomes '\'' (close, escaped quote, reopen), so $,
// backticks, double quotes and backslashes stay literal; empty text still gives two quotes, so the
// argument is not lost.
TEST(ShellQuote, QuotesEveryByteAsItIs) {
  EXPECT_EQ(ShellQuote("a b"), "'a b'");
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellQuote("$x `y` \"z\" \\"), "'$x `y` \"z\" \\'");
  EXPECT_EQ(ShellQuote(""), "''");
}

TEST(SendableAddress, EncodesSpacesControlsAndHighBytes) {
  // Space, tab and DEL become %20, %09 and %7F, and the high bytes keep their values as %CA%D3;
  // quotes, $ and backticks are left as they are.
  EXPECT_EQ(SendableAddress("http://h/a b\t\x7f\xCA\xD3?q='$`'"), "http://h/a%20b%09%7F%CA%D3?q='$`'");
}

TEST(ExportRows, ConvertsAndNamesEachRow) {
  const std::vector<ExportRow> rows =
      ExportRows({{"1", Gbk("标题"), "http://h/a.flv", "Referer: http://h/\r\nX-Name: " + Gbk("值") + "\r\n"},
                  {"2", Gbk("标题"), "http://h/b", ""}});
  ASSERT_EQ(rows.size(), 2u);
  // The header block is split at each CRLF with no empty trailing line, and the GBK value comes
  // out as UTF-8.
  EXPECT_EQ(rows[0].headers, (std::vector<std::string>{"Referer: http://h/", "X-Name: 值"}));
  // A name is "TITLE - NN.EXT" with the id padded to two digits; the first row takes .flv from its
  // address, and the second, whose address names no extension, gets .mp4.
  EXPECT_EQ(rows[0].name, "标题 - 01.flv");
  EXPECT_EQ(rows[0].title, "标题");
  EXPECT_EQ(rows[1].name, "标题 - 02.mp4");
  // An empty header block gives no header lines.
  EXPECT_TRUE(rows[1].headers.empty());
}

TEST(ExportText, WritesEachFormat) {
  // The first address holds a quote and its headers a quote and a cookie, so each format's quoting
  // and its choice of headers show in the expected text.
  const std::vector<ExportRow> rows = {{"http://h/it's", {"Referer: http://r/", "User-Agent: U 'a'", "Cookie: c=1"},
                                        "t - 01.mp4", "t"},
                                       {"http://h/b", {}, "t - 02.mp4", "t"}};
  struct Row {
    const char* name;
    ExportFormat format;
    std::string text;
  };
  // aria2 indents header= and out= options under each address. M3U and ffconcat carry only the
  // referer and agent, so the cookie is dropped there. ffconcat and curl write a quote as '\''.
  // The curl script goes on after a failed row, keeps the failure in status, and allows only http
  // and https, also for redirects. The ffmpeg script needs bash, because $'...' holds the CRLF
  // header block and the \' escapes.
  const std::vector<Row> table = {
      {"urls", ExportFormat::kUrls, "http://h/it's\nhttp://h/b\n"},
      {"aria2", ExportFormat::kAria2,
       "http://h/it's\n  header=Referer: http://r/\n  header=User-Agent: U 'a'\n  header=Cookie: c=1\n"
       "  out=t - 01.mp4\nhttp://h/b\n  out=t - 02.mp4\n"},
      {"m3u", ExportFormat::kM3u,
       "#EXTM3U\n#EXTINF:-1,t - 01\n#EXTVLCOPT:http-referrer=http://r/\n#EXTVLCOPT:http-user-agent=U 'a'\n"
       "http://h/it's\n#EXTINF:-1,t - 02\nhttp://h/b\n"},
      {"ffmpeg concat", ExportFormat::kFfmpegConcat,
       "ffconcat version 1.0\n"
       "# ffmpeg -f concat -safe 0 -protocol_whitelist file,http,https,tcp,tls,crypto -i LIST -c copy OUT\n"
       "file 'http://h/it'\\''s'\noption referer 'http://r/'\n"
       "option user_agent 'U '\\''a'\\'''\nfile 'http://h/b'\n"},
      {"curl", ExportFormat::kCurlScript,
       "#!/bin/sh\n# Downloads every row into the current directory.\nstatus=0\n"
       "curl -fL --globoff --proto =http,https --proto-redir =http,https -H 'Referer: http://r/' -H 'User-Agent: U '\\''a'\\''' -H 'Cookie: c=1' "
       "-o 't - 01.mp4' --url 'http://h/it'\\''s' || status=1\n"
       "curl -fL --globoff --proto =http,https --proto-redir =http,https -o 't - 02.mp4' --url 'http://h/b' || status=1\nexit \"$status\"\n"},
      {"ffmpeg", ExportFormat::kFfmpegScript,
       "#!/bin/bash\n# Copies every video into the current directory.\nstatus=0\n"
       "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto "
       "-headers $'Referer: http://r/\\r\\nUser-Agent: U \\'a\\'\\r\\nCookie: c=1\\r\\n' -i 'http://h/it'\\''s' "
       "-c copy 't - 01.mp4' || status=1\n"
       "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -i 'http://h/b' -c copy 't - 02.mp4' || status=1\n"
       "exit \"$status\"\n"},
  };
  for (const Row& row : table) {
    // The format's name appears in any failure message from this pass.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExportText(rows, row.format), row.text);
  }
}

// Rows of two videos: a stream whose picture and sound come apart, a stream
// whole and a file.
std::vector<AddressRow> StreamRows() {
  // Rows 1 and 2 share group "1" as the HLS picture and sound of one video, row 3 is a DASH stream
  // holding both tracks with no group, and row 4 is a plain file with no stream information.
  return {{"1", "t", "http://h/v.m3u8", "Referer: r\r\n", {StreamKind::kHls, "", TrackRole::kVideo, "1"}},
          {"2", "t", "http://h/a.m3u8", "", {StreamKind::kHls, "", TrackRole::kAudio, "1"}},
          {"3", "t", "http://h/m.mpd", "", {StreamKind::kDash, "v1", TrackRole::kBoth, ""}},
          {"4", "t", "http://h/f.flv", "", {}}};
}

TEST(ExportText, TreatsStreamsAsWholeVideos) {
  const std::vector<ExportRow> rows = ExportRows(StreamRows());
  ASSERT_EQ(rows.size(), 4u);
  // Stream rows carry their group and are named .mp4 whatever their address, while the plain file
  // keeps the .flv of its address.
  EXPECT_TRUE(rows[0].stream);
  EXPECT_EQ(rows[0].group, "1");
  EXPECT_EQ(rows[0].name, "t - 01.mp4") << "a stream is named by what it is copied into";
  EXPECT_EQ(rows[2].name, "t - 03.mp4");
  EXPECT_FALSE(rows[3].stream);
  EXPECT_EQ(rows[3].name, "t - 04.flv");
  struct Row {
    const char* name;
    ExportFormat format;
    std::string text;
    std::vector<std::size_t> leftOut;
  };
  // leftOut is the indexes of the rows a format cannot carry. aria2 drops all three stream rows.
  // M3U gives each playlist its own entry. The ffmpeg script joins rows 0 and 1 into one command
  // with two inputs, mapped together under the first row's name, and sends the first row's headers
  // only.
  const std::vector<Row> table = {
      {"aria2 cannot fetch streams", ExportFormat::kAria2, "http://h/f.flv\n  out=t - 04.flv\n", {0, 1, 2}},
      {"M3U plays the playlists", ExportFormat::kM3u,
       "#EXTM3U\n#EXTINF:-1,t - 01\n#EXTVLCOPT:http-referrer=r\nhttp://h/v.m3u8\n#EXTINF:-1,t - 02\nhttp://h/a.m3u8\n"
       "#EXTINF:-1,t - 03\nhttp://h/m.mpd\n#EXTINF:-1,t - 04\nhttp://h/f.flv\n",
       {}},
      {"ffmpeg: one command a video", ExportFormat::kFfmpegScript,
       "#!/bin/bash\n# Copies every video into the current directory.\nstatus=0\n"
       "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -headers $'Referer: r\\r\\n' -i 'http://h/v.m3u8' "
       "-protocol_whitelist http,https,tcp,tls,crypto -i 'http://h/a.m3u8' -map 0 -map 1 -c copy 't - 01.mp4'"
       " || status=1\n"
       "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -i 'http://h/m.mpd' -c copy 't - 03.mp4' || status=1\n"
       "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -i 'http://h/f.flv' -c copy 't - 04.flv' || status=1\n"
       "exit \"$status\"\n",
       {}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExportText(rows, row.format), row.text);
    EXPECT_EQ(LeftOut(rows, row.format), row.leftOut);
  }
}

TEST(FfmpegCommand, KeepsEveryByteOfTheHeaders) {
  const ExportRow row = {"http://h/x", {"A: it's \\ $x `y`"}, "x.mp4", "t"};
  // Inside $'...' only the quote and the backslash need escaping (\' and \\), so $ and the
  // backticks stay as they are; each header line ends in \r\n.
  EXPECT_EQ(FfmpegCommand({row}, "o.mp4"),
            "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -headers $'A: it\\'s \\\\ $x `y`\\r\\n' "
            "-i 'http://h/x' -c copy 'o.mp4'");
  // No rows give an empty string rather than a bare ffmpeg command.
  EXPECT_EQ(FfmpegCommand({}, "o.mp4"), "");
  // A grouped row yields both rows of its group, number 3 yields one row, and number 4 yields
  // none.
  EXPECT_EQ(VideoOfRow(ExportRows(StreamRows()), 1).size(), 2u);
  EXPECT_EQ(VideoOfRow(ExportRows(StreamRows()), 3).size(), 1u);
  EXPECT_TRUE(VideoOfRow(ExportRows(StreamRows()), 4).empty());
}

TEST(ExportFormatNamed, KnowsEachName) {
  // Each command-line name maps to its format, and an unknown name gives no value rather than a
  // default.
  EXPECT_EQ(ExportFormatNamed("urls"), ExportFormat::kUrls);
  EXPECT_EQ(ExportFormatNamed("aria2"), ExportFormat::kAria2);
  EXPECT_EQ(ExportFormatNamed("m3u"), ExportFormat::kM3u);
  EXPECT_EQ(ExportFormatNamed("ffconcat"), ExportFormat::kFfmpegConcat);
  EXPECT_EQ(ExportFormatNamed("curl"), ExportFormat::kCurlScript);
  EXPECT_EQ(ExportFormatNamed("ffmpeg"), ExportFormat::kFfmpegScript);
  EXPECT_FALSE(ExportFormatNamed("tsv").has_value());
}

TEST(ExportText, Aria2ReadsItsInputFile) {
  FileServer server;
  // 5000 distinct bytes, so a short or mixed-up response would not pass unnoticed.
  const std::vector<ExportRow> rows = AwkwardRows(server, DistinctBytes(5000), ".bin");
  const Path directory = FreshDirectory("exports");
  ASSERT_TRUE(WriteText(directory + "list.aria2", ExportText(rows, ExportFormat::kAria2)));
  // --dry-run makes aria2c check each address without saving it, and --no-conf keeps a user's
  // configuration out of the run.
  EXPECT_EQ(RunIn({"aria2c", "--input-file=list.aria2", "--dry-run=true", "--max-tries=1", "--quiet=true",
                 "--no-conf=true"},
                directory),
            0)
      << Content(directory + "run.log");
  // The server counts requests by path, so at least one hit on each path shows that its quoted
  // address and headers reached the server intact.
  for (const char* path : {"/it's a $file `x`.bin", "/plain.bin"}) {
    SCOPED_TRACE(path);
    EXPECT_GE(server.RequestCount(path), 1);
  }
  // The GBK path is rebuilt byte for byte the way AwkwardRows builds it.
  std::string chinese = "/";
  chinese.append(Gbk("视频")).append("/\"q\" & (1).bin");
  EXPECT_GE(server.RequestCount(chinese), 1);
}

TEST(ExportText, ShRunsTheCurlScript) {
  FileServer server;
  const std::string content = DistinctBytes(7000);
  const std::vector<ExportRow> rows = AwkwardRows(server, content, ".bin");
  const Path directory = FreshDirectory("exports");
  ASSERT_TRUE(WriteText(directory + "get.sh", ExportText(rows, ExportFormat::kCurlScript)));
  // sh -n only parses the script, so a quoting error shows up as a syntax failure before anything
  // is fetched.
  EXPECT_EQ(RunIn({"sh", "-n", "get.sh"}, directory), 0) << Content(directory + "run.log");
  EXPECT_EQ(RunIn({"sh", "get.sh"}, directory), 0) << Content(directory + "run.log");
  for (const ExportRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Every file must equal the served bytes exactly.
    EXPECT_TRUE(Content(directory + row.name) == content);
  }
  // The name keeps the title's quote and $ literally, through the quoted -o argument.
  EXPECT_EQ(rows[0].name, "标题 '$x' - 01.bin");
}

TEST(ExportText, TheCurlScriptFailsWhenARowFails) {
  FileServer server;
  ServedFile missing;
  missing.status = 404;
  // The first path answers 404, which curl -f turns into a failed command.
  const std::vector<ExportRow> rows = {{server.Add("/gone", missing), {}, "gone.mp4", "t"},
                                       {server.Add("/here", {DistinctBytes(10)}), {}, "here.mp4", "t"}};
  const Path directory = FreshDirectory("exports");
  ASSERT_TRUE(WriteText(directory + "get.sh", ExportText(rows, ExportFormat::kCurlScript)));
  // Exit 1 comes from status, while here.mp4 shows that the script still went on to the second
  // row.
  EXPECT_EQ(RunIn({"sh", "get.sh"}, directory), 1);
  EXPECT_TRUE(FileExists(directory + "here.mp4"));
}

TEST(ExportText, TheCurlScriptFetchesOnlyWebAddressesEvenAfterARedirect) {
  // Nothing should ever connect to this port; the ftp address on it checks that curl never tries
  // it.
  UntouchedPort other;
  ASSERT_NE(other.port(), 0);
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(other.port()) + "/x";
  // Every request is redirected to the ftp address, which tests the redirect limit separately from
  // the direct one.
  TestHttpServer server([&](const TestHttpServer::Request&) {
    return TestHttpServer::Reply{HttpAnswer(302, "Found", "Location: " + ftp + "\r\n", "")};
  });
  ASSERT_NE(server.port(), 0);
  const std::vector<ExportRow> rows = {{ftp, {}, "direct.bin", "t"},
                                       {server.base() + "/moved", {}, "moved.bin", "t"},
                                       {"file:///etc/hostname", {}, "local.bin", "t"}};
  const Path directory = FreshDirectory("exports");
  ASSERT_TRUE(WriteText(directory + "get.sh", ExportText(rows, ExportFormat::kCurlScript)));
  // timeout bounds the run at 20 seconds in case a fetch hangs.
  EXPECT_EQ(RunIn({"timeout", "20", "sh", "get.sh"}, directory), 1) << Content(directory + "run.log");
  EXPECT_FALSE(other.Touched());
  EXPECT_FALSE(FileExists(directory + "local.bin"));
  // The redirecting server must see exactly one request, the one for /moved.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ExportText, FfmpegReadsTheConcatList) {
  const Path directory = FreshDirectory("exports");
  // ffmpeg's lavfi test source makes a one-second MPEG-2 transport-stream clip to serve.
  ASSERT_EQ(RunIn({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=10",
                 "-c:v", "mpeg2video", "-f", "mpegts", "clip.ts"},
                directory),
            0)
      << Content(directory + "run.log");
  FileServer server;
  // The three awkward rows each serve the clip under a .ts path.
  std::vector<ExportRow> rows = AwkwardRows(server, Content(directory + "clip.ts"), ".ts");
  // And a row served over TLS.
  const std::string clip = Content(directory + "clip.ts");
  TestHttpServer secure(
      [&clip](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{HttpAnswer(200, "OK", "Content-Type: video/mp2t\r\n", clip)};
      },
      LoopbackTlsIdentity());
  ASSERT_NE(secure.port(), 0);
  // Id 4 names this row "t - 04.ts"; it has no headers, and it is served over TLS, which the
  // list's tls whitelist entry must allow.
  const std::vector<ExportRow> secureRows = ExportRows({{"4", "t", secure.base() + "/secure.ts", ""}});
  rows.insert(rows.end(), secureRows.begin(), secureRows.end());
  const std::string list = ExportText(rows, ExportFormat::kFfmpegConcat);
  ASSERT_TRUE(WriteText(directory + "list.ffconcat", list));
  // The command the list names, with LIST and OUT filled in.
  std::vector<std::string> command;
  // The list's comment line holds the command with the placeholders LIST and OUT, and the test
  // runs exactly that command, so the command the list names is checked as well.
  const std::size_t start = list.find("# ffmpeg ");
  ASSERT_NE(start, std::string::npos) << "the list names its command";
  // start + 2 skips the "# " before ffmpeg, and the length runs to the end of that line.
  const std::string named = list.substr(start + 2, list.find('\n', start) - start - 2);
  std::istringstream words(named);
  for (std::string word; words >> word;) {
    // -nostdin and -v error follow ffmpeg so that it neither waits on input nor fills run.log.
    if (word == "ffmpeg") {
      command.insert(command.end(), {"ffmpeg", "-nostdin", "-v", "error"});
      continue;
    }
    if (word == "LIST") word = "list.ffconcat";
    // OUT becomes joined.ts, preceded by -f mpegts to fix the output container.
    if (word == "OUT") {
      command.insert(command.end(), {"-f", "mpegts"});
      word = "joined.ts";
    }
    command.push_back(word);
  }
  EXPECT_EQ(RunIn(command, directory), 0) << Content(directory + "run.log");
  // Four copies of the clip joined must be larger than three clips, which shows that every entry
  // was read.
  EXPECT_GT(Content(directory + "joined.ts").size(), clip.size() * 3);
  EXPECT_GE(server.RequestCount("/it's a $file `x`.ts"), 1);
  EXPECT_GE(server.RequestCount("/plain.ts"), 1);
  EXPECT_GE(secure.requests().size(), 1u);
}

}  // namespace

namespace {

// Runs the ffmpeg script with bash against a server that demands the
// headers, and against a stream whose picture and sound come apart.
TEST(ExportText, BashRunsTheFfmpegScript) {
  const Path directory = FreshDirectory();
  // A sine source adds a sound track, so the served clip holds both picture and sound.
  ASSERT_EQ(RunIn({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=10",
                   "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts",
                   "clip.ts"},
                  directory),
            0)
      << Content(directory + "run.log");
  FileServer server;
  std::vector<ExportRow> rows = AwkwardRows(server, Content(directory + "clip.ts"), ".ts");
  // StreamSite serves HLS playlists, and p0 and p1 are given as the picture and sound of group
  // "9".
  StreamSite site;
  ASSERT_TRUE(site.ready()) << site.error();
  // Both rows fall in group "9", so the script copies them with one command into "s - 01.mp4".
  const std::vector<ExportRow> stream =
      ExportRows({{"1", "s", site.Address("/master/p0.m3u8"), "", {StreamKind::kHls, "", TrackRole::kVideo, "9"}},
                  {"2", "s", site.Address("/master/p1.m3u8"), "", {StreamKind::kHls, "", TrackRole::kAudio, "9"}}});
  rows.insert(rows.end(), stream.begin(), stream.end());
  ASSERT_TRUE(WriteText(directory + "copy.sh", ExportText(rows, ExportFormat::kFfmpegScript)));
  EXPECT_EQ(RunIn({"bash", "copy.sh"}, directory), 0) << Content(directory + "run.log");
  // Only the first three rows are plain files; the stream's output is checked next by its track
  // kinds.
  for (const ExportRow& row : std::vector<ExportRow>(rows.begin(), rows.begin() + 3)) {
    SCOPED_TRACE(row.name);
    EXPECT_GT(Content(directory + row.name).size(), 1000u);
  }
  const Path both = directory + "s - 01.mp4";
  // ffprobe writes the codec type of each stream into the file kinds.
  ASSERT_EQ(RunIn({"sh", "-c", "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + both + "' > kinds"},
                  directory),
            0);
  // Video then audio shows that the -map 0 -map 1 command joined the two playlists.
  EXPECT_EQ(Content(directory + "kinds"), "video\naudio\n");
}

}  // namespace
