// The download queue against rows and folders that try to make it do harm:
// other schemes, planted links, forged notes, files that change between two
// runs, two runs at once, and header lines that belong to the transfer.
#include "queue/download_queue.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "queue/range_record.h"
#include "queue/test_file_server.h"
#include "queue/test_queue_options.h"

namespace {

// Every refused row must produce exactly this failure text. That holds whether the bad scheme is
// in the row's own address or appears only after a redirect.
constexpr char kNotWeb[] = "only http and https addresses are fetched (never https to http)";

// Quick options that also trust the loopback TLS server.
QueueOptions QuickOptions() {
  QueueOptions options = QuickQueueOptions();
  options.certificateFile = kLoopbackCertificateFile;
  return options;
}

TEST(DownloadQueueSafety, FetchesOnlyWebAddresses) {
  // The non-web schemes below all point at this port. The test ends by requiring service.Touched()
  // to be false, so no row, whether gopher, dict or ftp, may open a connection here.
  UntouchedPort service;
  ASSERT_NE(service.port(), 0);
  const std::string local = "127.0.0.1:" + std::to_string(service.port());
  FileServer server;
  // The https server redirects every request to this address. Its request count must stay at zero,
  // so the queue has to refuse the https-to-http hop before it fetches anything.
  const std::string plain = server.Add("/plain", {DistinctBytes(1000)});
  ServedFile toFtp;
  toFtp.redirectTo = "ftp://" + local + "/x";
  ServedFile toFile;
  toFile.redirectTo = "file:///etc/hostname";
  // The TLS server answers every request with a 302 to the plain http address, whatever the path,
  // so "/moved" below is just a path it will take.
  TestHttpServer secure(
      [&plain](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{HttpAnswer(302, "Found", "Location: " + plain + "\r\n", "")};
      },
      LoopbackTlsIdentity());
  ASSERT_NE(secure.port(), 0);
  // Each row is an address the queue must refuse. The capitals row replaces the first five
  // characters of the https base, its scheme, with "HTTPS", so the scheme must be compared without
  // regard to case.
  const struct {
    const char* name;
    std::string address;
  } rows[] = {
      {"gopher to a local service", "gopher://" + local + "/_CONFIG%20SET%20dir%20/tmp"},
      {"dict to a local service", "dict://" + local + "/stat"},
      {"a local file", "file:///etc/hostname"},
      {"a device", "file:///dev/zero"},
      {"ftp", "ftp://" + local + "/x"},
      {"redirected to ftp", server.Add("/to-ftp", toFtp)},
      {"redirected to a local file", server.Add("/to-file", toFile)},
      {"https redirected to plain http", secure.base() + "/moved"},
      {"HTTPS in capitals redirected to plain http", "HTTPS" + secure.base().substr(5) + "/moved"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh directory per row keeps files left by one row from passing or spoiling another row's
    // checks.
    const Path directory = FreshDirectory("safety");
    QueueOptions options = QuickOptions();
    // With a single try, each row must fail on that attempt with the scheme message.
    options.tries = 1;
    DownloadQueue queue({{row.address, "", directory + "got.bin"}}, options);
    const QueueProgress progress = queue.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kFailed);
    EXPECT_EQ(FailureText(progress.items[0].failure), kNotWeb);
    // Neither the target nor its .part file may appear, so the refusal must come before anything
    // is written to disk.
    EXPECT_FALSE(FileExists(directory + "got.bin"));
    EXPECT_FALSE(FileExists(directory + "got.bin.part"));
  }
  // A stream's playlist is fetched by the same rule: https is never followed
  // to plain http.
  const Path directory = FreshDirectory("safety");
  QueueOptions options = QuickOptions();
  options.tries = 1;
  DownloadItem stream{secure.base() + "/moved", "", directory + "got.mp4"};
  // The item's own address and its HLS playlist both point at the redirecting server, so the
  // playlist fetch must also stop at the https-to-http hop.
  stream.streams = {StreamRequest{StreamKind::kHls, secure.base() + "/moved", std::string(), StreamQuality::kBest}};
  DownloadQueue queue({stream}, options);
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(progress.items[0].failure), kNotWeb);
  EXPECT_FALSE(FileExists(directory + "got.mp4"));

  // This is checked only after all rows have run, so a connection from any one of them fails the
  // test.
  EXPECT_FALSE(service.Touched());
  EXPECT_EQ(server.RequestCount("/plain"), 0);
}

TEST(DownloadQueueSafety, ARowsCookieGoesOnlyToItsOwnHost) {
  FileServer own;
  FileServer other;
  // Both servers hold a 50000-byte body at "/f". The rows differ only in which host the request
  // finally lands on.
  const std::string elsewhere = other.Add("/f", {DistinctBytes(50000)});
  own.Add("/f", {DistinctBytes(50000)});
  ServedFile toOwn;
  toOwn.redirectTo = own.base() + "/f";
  ServedFile toOther;
  toOther.redirectTo = elsewhere;
  // Every request one server received for "/f" during the row: whether
  // there was one, and the Cookie header they all carried.
  const struct {
    const char* name;
    std::string address;
    const char* cookieAtOwn;    // null: no request reached the row's host
    const char* cookieAtOther;  // null: none reached the other host
  } rows[] = {
      {"straight to the row's host", own.base() + "/f", "session=member", nullptr},
      {"redirected within the row's host", own.Add("/moved-here", toOwn), "session=member", nullptr},
      {"redirected to another host", own.Add("/moved-away", toOther), nullptr, ""},
  };
  // Returns only the Cookie values recorded at "/f" after the given count. Both servers outlive
  // the loop, so their history still holds earlier rows.
  auto received = [](const FileServer& server, std::size_t before) {
    const std::vector<std::string> all = server.CookiesReceived("/f");
    return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
  };
  // A null expectation means the host saw no request at all. Otherwise at least one request must
  // have arrived, each carrying exactly the expected value. With "" as the expected value,
  // requests must arrive with an empty recorded cookie.
  auto check = [](const std::vector<std::string>& cookies, const char* expected) {
    if (expected == nullptr) {
      EXPECT_TRUE(cookies.empty());
      return;
    }
    EXPECT_FALSE(cookies.empty());
    for (const std::string& cookie : cookies) EXPECT_EQ(cookie, expected);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t ownBefore = own.CookiesReceived("/f").size();
    const std::size_t otherBefore = other.CookiesReceived("/f").size();
    const Path directory = FreshDirectory("safety");
    // The cookie comes in the row's header text. Every row must still finish, so a cross-host
    // redirect is followed, only without the cookie.
    DownloadQueue queue({{row.address, "Cookie: session=member\r\n", directory + "v.mp4"}}, QuickOptions());
    const QueueProgress progress = queue.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
    check(received(own, ownBefore), row.cookieAtOwn);
    check(received(other, otherBefore), row.cookieAtOther);
  }
}

TEST(DownloadQueueSafety, NeverWritesThroughALinkOrIntoAnotherQueuesPartFile) {
  FileServer server;
  const std::string address = server.Add("/f", {DistinctBytes(100000)});
  // arrange plants links in the fresh directory before the queue starts.
  const struct {
    const char* name;
    std::function<void(const Path& directory)> arrange;
  } rows[] = {
      {"a link at the part file's name",
       [](const Path& d) { ASSERT_EQ(::symlink((d + "victim").c_str(), (d + "v.mp4.part").c_str()), 0); }},
      {"a link at the part file's name, with a sound note",
       [](const Path& d) {
         // A well-formed range record is written beside the link. The row then checks that a
         // plausible note does not lead the queue to reuse the linked name as its part file.
         ASSERT_EQ(::symlink((d + "victim").c_str(), (d + "v.mp4.part").c_str()), 0);
         ASSERT_EQ(SystemQueueDisk().WriteSmall(
                       d + "v.mp4.part.ranges", RangeRecordText(RangeRecord{"", 8, "", "", {{0, 7, 0}}})),
                   0);
       }},
      {"a broken link at the complete file's name",
       [](const Path& d) { ASSERT_EQ(::symlink((d + "nowhere").c_str(), (d + "v.mp4").c_str()), 0); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Path directory = FreshDirectory("safety");
    // "victim" holds "mine". After every row it must still hold exactly that, so nothing was
    // written through a link.
    ASSERT_TRUE(WriteWholeFile(directory + "victim", Bytes{'m', 'i', 'n', 'e'}));
    row.arrange(directory);
    DownloadQueue queue({{address, "", directory + "v.mp4"}}, QuickOptions());
    const QueueProgress progress = queue.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
    // In every row the result lands at "v (2).mp4". A link at the part name or at the complete
    // name counts as a taken name, even a link that points nowhere.
    EXPECT_EQ(progress.items[0].path, directory + "v (2).mp4");
    EXPECT_TRUE(Content(progress.items[0].path) == server.Content("/f"));
    EXPECT_EQ(Content(directory + "victim"), "mine");
  }
}

TEST(DownloadQueueSafety, AForgedNoteNeverMakesAFileComplete) {
  FileServer server;
  const std::string address = server.Add("/f", {DistinctBytes(1000000)});
  const Path directory = FreshDirectory("safety");
  // Ten bytes of zeros, and a note that calls them a finished part of a
  // million bytes.
  ASSERT_TRUE(WriteWholeFile(directory + "v.mp4.part", Bytes(10, 0)));
  ASSERT_EQ(SystemQueueDisk().WriteSmall(directory + "v.mp4.part.ranges",
                                         RangeRecordText(RangeRecord{address, 1000000, "", "", {{0, 9, 10}}})),
            0);
  DownloadQueue queue({{address, "", directory + "v.mp4"}}, QuickOptions());
  const QueueProgress progress = queue.Run();
  // The download must match the server's body. The old part file still holds its ten zeros
  // afterwards, so the queue neither trusted the note nor built on that file.
  EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
  EXPECT_TRUE(Content(progress.items[0].path) == server.Content("/f"));
  EXPECT_EQ(Content(directory + "v.mp4.part"), std::string(10, '\0'));
}

TEST(DownloadQueueSafety, AFileThatChangedBetweenTwoRunsComesWholeAndNew) {
  const struct {
    const char* name;
    std::string before;
    std::string beforeTag;
    std::string after;
    std::string afterTag;
    bool ignoreIfRange = false;  // the server answers the resumed Range with 206 of the new file
  } rows[] = {
      {"another validator, the same size", DistinctBytes(600000), "\"v1\"", std::string(600000, 'n'), "\"v2\""},
      {"another size, no validator", DistinctBytes(600000), "", std::string(700000, 'n'), ""},
      {"another validator, If-Range ignored", DistinctBytes(600000), "\"v1\"", std::string(600000, 'n'), "\"v2\"",
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FileServer server;
    ServedFile before{row.before};
    before.etag = row.beforeTag;
    // At 512 KiB/s the 600000-byte body takes just over a second, long enough to cancel the first
    // run part way.
    before.bytesPerSecond = 512 << 10;
    const std::string address = server.Add("/f", before);
    const Path directory = FreshDirectory("safety");
    QueueOptions options = QuickOptions();
    options.smallestRange = 1 << 20;  // one range: the first run stops inside it
    {
      // The scope ends the first queue before the second one opens the same names.
      DownloadQueue queue({{address, "", directory + "v.mp4"}}, options);
      std::thread running([&queue] { queue.Run(); });
      // The queue is cancelled only once bytes have arrived, so a part file and its note exist for
      // the second run to find.
      ASSERT_TRUE(WaitFor([&queue] { return queue.Progress().total.bytes > 0; }));
      queue.Cancel();
      running.join();
    }
    ASSERT_TRUE(FileExists(directory + "v.mp4.part.ranges"));
    ServedFile after{row.after};
    after.etag = row.afterTag;
    after.ignoreIfRange = row.ignoreIfRange;
    // Replaces what the server holds at "/f" with the changed file; the address stays the same.
    server.Add("/f", after);
    DownloadQueue again({{address, "", directory + "v.mp4"}}, options);
    const QueueProgress progress = again.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
    EXPECT_EQ(progress.items[0].path, directory + "v.mp4");
    // The result must equal the new file entirely. At least one restart shows the old part was
    // discarded rather than continued.
    EXPECT_TRUE(Content(directory + "v.mp4") == row.after) << "a mix of the two files";
    EXPECT_GE(progress.items[0].restarts, 1);
    if (!row.beforeTag.empty()) {
      // The resumed request asked for the rest only of the file it had.
      bool askedWithTag = false;
      // Requests from both runs are scanned. Any one carrying the old tag in If-Range is enough.
      for (const TestHttpServer::Request& request : server.server().requests()) {
        askedWithTag = askedWithTag || RequestHeader(request, "If-Range") == row.beforeTag;
      }
      EXPECT_TRUE(askedWithTag);
    }
  }
}

TEST(DownloadQueueSafety, TwoRunsOfTheSameTitleAtOnceTakeTwoNames) {
  FileServer server;
  ServedFile served{DistinctBytes(400000)};
  // At 1 MiB/s each run takes about 0.4 s, so the two runs overlap.
  served.bytesPerSecond = 1 << 20;
  const std::string address = server.Add("/f", served);
  const Path directory = FreshDirectory("safety");
  QueueProgress results[2];
  std::thread runs[2];
  for (int i = 0; i < 2; ++i) {
    // Each thread builds its own queue for the same target name. results[i] is written only by
    // thread i and read only after the join.
    runs[i] = std::thread([&, i] {
      DownloadQueue queue({{address, "", directory + "v.mp4"}}, QuickOptions());
      results[i] = queue.Run();
    });
  }
  for (std::thread& run : runs) run.join();
  ASSERT_EQ(results[0].items[0].state, ItemState::kDone) << FailureText(results[0].items[0].failure);
  ASSERT_EQ(results[1].items[0].state, ItemState::kDone) << FailureText(results[1].items[0].failure);
  EXPECT_NE(results[0].items[0].path, results[1].items[0].path);
  for (const QueueProgress& result : results) EXPECT_TRUE(Content(result.items[0].path) == server.Content("/f"));
}

TEST(DownloadQueueSafety, ARowCannotOverrideTheTransfersOwnHeaderLines) {
  FileServer server;
  const std::string address = server.Add("/f", {DistinctBytes(200000)});
  const Path directory = FreshDirectory("safety");
  // The header text mixes lines the transfer sets itself (Range, Host, Content-Length,
  // Transfer-Encoding, Connection, If-Range) with one custom line, which alone must get through.
  DownloadQueue queue({{address,
                        "Range: bytes=0-9\r\nHost: other.example\r\nContent-Length: 5\r\n"
                        "Transfer-Encoding: chunked\r\nConnection: close\r\nIf-Range: \"x\"\r\nX-Row: kept\r\n",
                        directory + "v.mp4"}},
                      QuickOptions());
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
  // The whole body must arrive even though the row asked for bytes 0-9.
  EXPECT_TRUE(Content(directory + "v.mp4") == server.Content("/f"));
  for (const TestHttpServer::Request& request : server.server().requests()) {
    // Range is checked only for not being the row's value, because the queue may send ranges of
    // its own.
    EXPECT_NE(RequestHeader(request, "Range"), "bytes=0-9");
    EXPECT_EQ(RequestHeader(request, "Host"), "127.0.0.1:" + std::to_string(server.server().port()));
    EXPECT_EQ(RequestHeader(request, "Transfer-Encoding"), "");
    EXPECT_EQ(RequestHeader(request, "Content-Length"), "");
    EXPECT_EQ(RequestHeader(request, "If-Range"), "");
    EXPECT_EQ(RequestHeader(request, "X-Row"), "kept");
  }
}

TEST(DownloadQueueSafety, KeepsAnEarlierRunsCompleteFileWhenItIsTheSame) {
  FileServer server;
  ServedFile served{DistinctBytes(300000)};
  served.etag = "\"same\"";
  const std::string address = server.Add("/f", served);
  const Path directory = FreshDirectory("safety");
  // The first run creates v.mp4, which the rows below refer to as the earlier finished file.
  DownloadQueue first({{address, "", directory + "v.mp4"}}, QuickOptions());
  ASSERT_EQ(first.Run().items[0].path, directory + "v.mp4");
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool kept;
  } rows[] = {
      {"the same file", [] {}, true},
      {"another file of the same name", [&] { server.Add("/f", {DistinctBytes(300001)}); }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    // The target is "v (2).mp4", but the item names v.mp4 as already finished. The queue must
    // either keep v.mp4 or download anew to the target, and it is checked against what the server
    // holds now.
    DownloadItem item{address, "", directory + "v (2).mp4"};
    item.finished = directory + "v.mp4";
    DownloadQueue again({item}, QuickOptions());
    const QueueProgress progress = again.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
    EXPECT_EQ(progress.items[0].kept, row.kept);
    EXPECT_EQ(progress.items[0].path, directory + (row.kept ? "v.mp4" : "v (2).mp4"));
    EXPECT_EQ(FileExists(directory + "v (2).mp4"), !row.kept);
    // Whichever way a row goes, no part file may be left at the new name.
    EXPECT_FALSE(FileExists(directory + "v (2).mp4.part"));
    EXPECT_TRUE(Content(progress.items[0].path) == server.Content("/f"));
  }
}

}  // namespace
