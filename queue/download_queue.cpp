#include "queue/download_queue.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "queue/file_names.h"
#include "queue/range_record.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kBufferBytes = 256 * 1024;
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
constexpr auto kSpeedEvery = std::chrono::milliseconds(500);
constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kRangesSuffix = ".part.ranges";

void InitCurlOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The disk error as users read it.
std::string DiskCause(int error) {
  if (error == ENOSPC || error == EDQUOT) return "disk full";
  return std::string("cannot write the file: ") + std::strerror(error);
}

struct Speed {
  std::int64_t lastBytes = 0;
  Clock::time_point lastTime{};
  double bytesPerSecond = 0;

  void Sample(std::int64_t bytes, Clock::time_point now) {
    if (lastTime == Clock::time_point{}) {
      lastBytes = bytes;
      lastTime = now;
      return;
    }
    const double seconds = std::chrono::duration<double>(now - lastTime).count();
    if (seconds < std::chrono::duration<double>(kSpeedEvery).count()) return;
    const double current = static_cast<double>(std::max<std::int64_t>(0, bytes - lastBytes)) / seconds;
    bytesPerSecond = bytesPerSecond == 0 ? current : 0.5 * bytesPerSecond + 0.5 * current;
    lastBytes = bytes;
    lastTime = now;
  }
};

TransferFigures Figures(std::int64_t bytes, std::int64_t total, const Speed& speed) {
  TransferFigures figures;
  figures.bytes = bytes;
  figures.total = total;
  figures.bytesPerSecond = speed.bytesPerSecond;
  if (total >= 0 && speed.bytesPerSecond > 0) {
    figures.secondsLeft = static_cast<double>(std::max<std::int64_t>(0, total - bytes)) / speed.bytesPerSecond;
  } else if (total >= 0 && bytes >= total) {
    figures.secondsLeft = 0;
  }
  return figures;
}

}  // namespace

struct Range {
  std::int64_t start = 0;
  std::int64_t end = -1;  // last byte; -1 while unknown
  std::int64_t got = 0;
  int tries = 0;
  Clock::time_point due{};  // not before this (retry back-off)
  bool active = false;
  bool done = false;
  bool dropped = false;     // given up after a clean restart of its item

  std::int64_t Length() const { return end < 0 ? -1 : end - start + 1; }
  std::int64_t Left() const { return end < 0 ? -1 : end - start + 1 - got; }
};

struct Item {
  DownloadItem request;
  ItemState state = ItemState::kWaiting;
  Path partPath;
  Path rangesPath;
  Path finalPath;
  int file = -1;
  std::int64_t total = -1;
  bool rangesHonoured = false;
  std::string contentType;
  std::string error;
  int retries = 0;
  int restarts = 0;
  std::vector<Range> ranges;
  Speed speed;

  std::int64_t Arrived() const {
    std::int64_t bytes = 0;
    for (const Range& range : ranges) {
      if (!range.dropped) bytes += range.got;
    }
    return bytes;
  }
  int ActiveRanges() const {
    return static_cast<int>(std::count_if(ranges.begin(), ranges.end(), [](const Range& r) { return r.active; }));
  }
};

struct Transfer {
  DownloadQueue::Impl* queue = nullptr;
  std::size_t item = 0;
  std::size_t range = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool checked = false;      // the answer's status has been looked at
  bool reachedEnd = false;   // stopped on purpose at the range's end
  bool rangeless = false;    // stopped because its item restarted cleanly
  int diskError = 0;
  std::string failure;       // a cause found while receiving
  std::string contentRange;
  std::string contentType;
  std::int64_t contentLength = -1;
};

struct DownloadQueue::Impl {
  QueueOptions options;
  QueueDisk& disk;
  std::vector<Item> items;
  std::vector<Transfer*> transfers;
  CURLM* multi = nullptr;
  std::atomic<bool> pauseWanted{false};
  std::atomic<bool> cancelWanted{false};
  bool paused = false;
  std::size_t nextItem = 0;
  Speed totalSpeed;
  Clock::time_point lastPublished{};
  mutable std::mutex mutex;
  QueueProgress published;

  Impl(std::vector<DownloadItem> requests, QueueOptions queueOptions, QueueDisk& queueDisk)
      : options(queueOptions), disk(queueDisk) {
    options.connections = std::max(1, options.connections);
    options.rangesPerItem = std::max(1, options.rangesPerItem);
    options.tries = std::max(1, options.tries);
    options.smallestRange = std::max<std::int64_t>(1, options.smallestRange);
    std::vector<Path> targets;
    for (DownloadItem& request : requests) {
      // Two items never share a target, nor its temporary file.
      const auto used = [&](const Path& path) {
        return std::find(targets.begin(), targets.end(), path) != targets.end();
      };
      if (used(request.target)) {
        const std::size_t slash = request.target.rfind('/');
        const Path directory = slash == std::string::npos ? Path() : request.target.substr(0, slash + 1);
        request.target = FreeFileName(directory, request.target.substr(directory.size()),
                                      [&](const Path& path) { return used(path) || disk.Exists(path); });
      }
      targets.push_back(request.target);
      Item item;
      item.partPath = request.target + std::string(kPartSuffix);
      item.rangesPath = request.target + std::string(kRangesSuffix);
      item.finalPath = request.target;
      item.request = std::move(request);
      items.push_back(std::move(item));
    }
    Publish(Clock::now(), true);
  }

  // --- receiving -------------------------------------------------------------

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      transfer->contentRange.clear();
      transfer->contentType.clear();
      transfer->contentLength = -1;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string name = Lower(line.substr(0, colon));
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
        value.remove_suffix(1);
      }
      if (name == "content-range") transfer->contentRange = std::string(value);
      if (name == "content-type") transfer->contentType = std::string(value);
      if (name == "content-length") transfer->contentLength = std::strtoll(std::string(value).c_str(), nullptr, 10);
    }
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    return transfer->queue->Receive(*transfer, data, size * count);
  }

  // Looks at the answer's status before its first body bytes; false when the
  // transfer must stop.
  bool CheckAnswer(Transfer& transfer) {
    Item& item = items[transfer.item];
    Range& range = item.ranges[transfer.range];
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    const std::int64_t asked = range.start + range.got;
    if (!transfer.contentType.empty()) item.contentType = transfer.contentType;
    if (status == 206) {
      long long first = -1, last = -1, total = -1;
      const bool known = std::sscanf(transfer.contentRange.c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) == 3;
      const bool any = known || std::sscanf(transfer.contentRange.c_str(), "bytes %lld-%lld/*", &first, &last) == 2;
      if (!any || first != asked) {
        transfer.failure = "the server sent another range than the one asked for";
        return false;
      }
      item.rangesHonoured = true;
      if (known && item.total < 0) item.total = total;
      if (range.end < 0 && item.total >= 0) range.end = item.total - 1;
      return true;
    }
    // The whole file from its first byte: every range but this one goes.
    item.rangesHonoured = false;
    const std::int64_t length = transfer.contentLength;
    if (asked != 0 || item.ranges.size() > 1) {
      ++item.restarts;
      for (std::size_t i = 0; i < item.ranges.size(); ++i) {
        if (i != transfer.range) item.ranges[i].dropped = true;
      }
    }
    range.start = 0;
    range.got = 0;
    item.total = length;
    range.end = length >= 0 ? length - 1 : -1;
    return true;
  }

  std::size_t Receive(Transfer& transfer, const char* data, std::size_t size) {
    Item& item = items[transfer.item];
    if (item.ranges[transfer.range].dropped || item.state != ItemState::kRunning) {
      transfer.rangeless = true;
      return 0;
    }
    if (!transfer.checked) {
      transfer.checked = true;
      if (!CheckAnswer(transfer)) return 0;
    }
    Range& range = item.ranges[transfer.range];
    std::size_t wanted = size;
    if (range.end >= 0) wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(range.Left(), 0, static_cast<std::int64_t>(size)));
    if (wanted > 0) {
      const std::int64_t wrote = disk.WriteAt(item.file, data, wanted, range.start + range.got);
      if (wrote < 0) {
        transfer.diskError = static_cast<int>(-wrote);
        return 0;
      }
      range.got += wanted;
    }
    if (wanted < size) {
      transfer.reachedEnd = true;
      return 0;
    }
    return size;
  }

  // --- starting --------------------------------------------------------------

  void Start(std::size_t itemIndex, std::size_t rangeIndex) {
    Item& item = items[itemIndex];
    Range& range = item.ranges[rangeIndex];
    auto* transfer = new Transfer;
    transfer->queue = this;
    transfer->item = itemIndex;
    transfer->range = rangeIndex;
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, item.request.address.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallSeconds));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    std::string_view lines = item.request.headers;
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      std::string line(lines.substr(0, end));
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line.find_first_of("\r\n") != std::string::npos) continue;
      transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    if (transfer->headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    const std::string rangeText = std::to_string(range.start + range.got) + "-" +
                                  (range.end >= 0 ? std::to_string(range.end) : std::string());
    curl_easy_setopt(easy, CURLOPT_RANGE, rangeText.c_str());
    range.active = true;
    transfers.push_back(transfer);
    curl_multi_add_handle(multi, easy);
  }

  void Stop(Transfer* transfer) {
    curl_multi_remove_handle(multi, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    curl_slist_free_all(transfer->headers);
    Range& range = items[transfer->item].ranges[transfer->range];
    range.active = false;
    transfers.erase(std::find(transfers.begin(), transfers.end(), transfer));
    delete transfer;
  }

  void StopItem(std::size_t itemIndex) {
    for (Transfer* transfer : std::vector<Transfer*>(transfers)) {
      if (transfer->item == itemIndex) Stop(transfer);
    }
  }

  // Opens the item's part file, taking up what an earlier queue left.
  bool Open(Item& item) {
    item.state = ItemState::kRunning;
    const std::int64_t partSize = disk.Size(item.partPath);
    const std::string noted = disk.ReadSmall(item.rangesPath);
    std::vector<Range> ranges;
    std::int64_t total = -1;
    const std::optional<RangeRecord> record = partSize > 0 ? ParseRangeRecord(noted, partSize) : std::nullopt;
    if (record) {
      total = record->total;
      for (const NotedRange& kept : record->ranges) {
        Range range;
        range.start = kept.start;
        range.end = kept.end;
        range.got = kept.got;
        range.done = range.end >= 0 && range.got == range.Length();
        ranges.push_back(range);
      }
    }
    if (ranges.empty()) {
      total = -1;
      ranges.push_back(Range{});
    }
    const int file = disk.Open(item.partPath, partSize > 0 && ranges.size() == 1 && ranges[0].got == 0);
    if (file < 0) {
      Fail(item, DiskCause(-file));
      return false;
    }
    item.file = file;
    item.total = total;
    item.ranges = std::move(ranges);
    return true;
  }

  // Splits the item's largest range that is being fetched; the index of the
  // new range, or -1 when no range is worth splitting.
  int Split(Item& item) {
    if (!item.rangesHonoured || item.total < 0 || item.ActiveRanges() >= options.rangesPerItem) return -1;
    Range* largest = nullptr;
    for (Range& range : item.ranges) {
      if (range.active && !range.dropped && range.end >= 0 && (largest == nullptr || range.Left() > largest->Left())) {
        largest = &range;
      }
    }
    if (largest == nullptr || largest->Left() < 2 * options.smallestRange) return -1;
    Range added;
    added.end = largest->end;
    added.start = largest->start + largest->got + largest->Left() / 2;
    largest->end = added.start - 1;
    item.ranges.push_back(added);
    return static_cast<int>(item.ranges.size()) - 1;
  }

  void StartTransfers(Clock::time_point now) {
    while (static_cast<int>(transfers.size()) < options.connections) {
      if (StartDueRange(now)) continue;
      if (nextItem < items.size()) {
        Item& item = items[nextItem++];
        if (Open(item)) Finish(nextItem - 1);  // a noted item may be complete already
        continue;
      }
      bool split = false;
      for (std::size_t i = 0; i < items.size() && !split; ++i) {
        if (items[i].state != ItemState::kRunning) continue;
        const int added = Split(items[i]);
        if (added >= 0) {
          Start(i, static_cast<std::size_t>(added));
          split = true;
        }
      }
      if (!split) return;
    }
  }

  bool StartDueRange(Clock::time_point now) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& item = items[i];
      if (item.state != ItemState::kRunning || item.ActiveRanges() >= options.rangesPerItem) continue;
      for (std::size_t r = 0; r < item.ranges.size(); ++r) {
        const Range& range = item.ranges[r];
        if (range.active || range.done || range.dropped || range.due > now) continue;
        Start(i, r);
        return true;
      }
    }
    return false;
  }

  // --- finishing -------------------------------------------------------------

  std::string CauseOf(Transfer& transfer, CURLcode result, bool& retry) {
    retry = false;
    if (!transfer.failure.empty()) {
      retry = true;
      return transfer.failure;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_HTTP_RETURNED_ERROR) {
      retry = status >= 500 || status == 408 || status == 429;
      return "HTTP " + std::to_string(status);
    }
    switch (result) {
      case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osError);
        retry = true;
        return osError == ECONNREFUSED ? "connection refused" : "cannot connect";
      }
      case CURLE_OPERATION_TIMEDOUT:
        retry = true;
        return "timed out";
      case CURLE_COULDNT_RESOLVE_HOST:
        return "host not found";
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
        retry = true;
        return "connection reset";
      case CURLE_PARTIAL_FILE:
      case CURLE_GOT_NOTHING:
        retry = true;
        return "connection closed early";
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT:
        return "not an address it can fetch";
      default:
        retry = true;
        return curl_easy_strerror(result);
    }
  }

  void Done(Transfer* transfer, CURLcode result) {
    const std::size_t index = transfer->item;
    Item& item = items[index];
    Range& range = item.ranges[transfer->range];
    if (transfer->rangeless || range.dropped || item.state != ItemState::kRunning) {
      Stop(transfer);
      return;
    }
    if (transfer->diskError != 0) {
      const int error = transfer->diskError;
      Stop(transfer);
      Fail(item, DiskCause(error));
      return;
    }
    const bool ended = result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer->reachedEnd);
    if (ended && range.end < 0) {
      // The size came only with the end of the answer.
      range.end = range.start + range.got - 1;
      if (item.total < 0) item.total = range.start + range.got;
      range.done = true;
    }
    if (ended && (range.done || range.Left() == 0)) {
      range.done = true;
      range.tries = 0;
      Stop(transfer);
      Finish(index);
      return;
    }
    bool retry = false;
    std::string cause = ended ? std::string("connection closed early") : CauseOf(*transfer, result, retry);
    if (ended) retry = true;
    Stop(transfer);
    ++range.tries;
    if (retry && range.tries < options.tries) {
      ++item.retries;
      const long long delay = std::min<long long>(options.longestRetryDelayMs,
                                                  static_cast<long long>(options.firstRetryDelayMs) << std::min(range.tries - 1, 20));
      range.due = Clock::now() + std::chrono::milliseconds(delay);
      return;
    }
    Fail(item, cause);
  }

  void Fail(Item& item, const std::string& cause) {
    const std::size_t index = static_cast<std::size_t>(&item - items.data());
    StopItem(index);
    item.state = ItemState::kFailed;
    item.error = cause;
    Keep(item);
  }

  // Closes a stopped item's part file and notes which ranges arrived; removes
  // both when nothing arrived.
  void Keep(Item& item) {
    if (item.file < 0) return;
    disk.Close(item.file);
    item.file = -1;
    if (item.Arrived() == 0) {
      // Nothing to keep: no empty file is left behind.
      disk.Remove(item.rangesPath);
      disk.Remove(item.partPath);
      return;
    }
    RangeRecord record;
    record.total = item.total;
    for (const Range& range : item.ranges) {
      if (!range.dropped) record.ranges.push_back({range.start, range.end, range.got});
    }
    disk.WriteSmall(item.rangesPath, RangeRecordText(record));
  }

  // Gives a complete item its final name.
  void Finish(std::size_t index) {
    Item& item = items[index];
    if (item.state != ItemState::kRunning) return;
    for (const Range& range : item.ranges) {
      if (!range.dropped && !range.done) return;
    }
    StopItem(index);
    if (item.total < 0) item.total = item.Arrived();
    const int resized = disk.Resize(item.file, item.total);
    disk.Close(item.file);
    item.file = -1;
    if (resized < 0) {
      Fail(item, DiskCause(-resized));
      return;
    }
    Path target = item.request.target;
    if (item.request.extensionFromType) {
      const std::string extension = ExtensionOfType(item.contentType);
      const std::size_t slash = target.rfind('/');
      const std::size_t dot = target.rfind('.');
      if (!extension.empty() && dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
        target = target.substr(0, dot) + extension;
      }
    }
    const std::size_t slash = target.rfind('/');
    const Path directory = slash == std::string::npos ? Path() : target.substr(0, slash + 1);
    const std::string name = target.substr(directory.size());
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const Path free = FreeFileName(directory, name, [&](const Path& path) {
        return disk.Exists(path) || std::any_of(items.begin(), items.end(), [&](const Item& other) {
                 return &other != &item && other.request.target == path;
               });
      });
      const int renamed = disk.RenameNoReplace(item.partPath, free);
      if (renamed == -EEXIST) continue;
      if (renamed < 0) {
        item.state = ItemState::kFailed;
        item.error = std::string("cannot name the file: ") + std::strerror(-renamed);
        return;
      }
      disk.Remove(item.rangesPath);
      item.finalPath = free;
      item.state = ItemState::kDone;
      return;
    }
  }

  // --- running ---------------------------------------------------------------

  void StopAll() {
    while (!transfers.empty()) Stop(transfers.back());
  }

  void Publish(Clock::time_point now, bool force) {
    if (!force && now - lastPublished < kProgressEvery) return;
    lastPublished = now;
    QueueProgress progress;
    std::int64_t bytes = 0;
    std::int64_t total = 0;
    for (Item& item : items) {
      ItemProgress shown;
      shown.state = item.state;
      const std::int64_t arrived = item.Arrived();
      item.speed.Sample(arrived, now);
      shown.figures = Figures(arrived, item.total, item.speed);
      if (item.state != ItemState::kRunning) {
        shown.figures.bytesPerSecond = 0;
        if (item.state != ItemState::kDone) shown.figures.secondsLeft = -1;
      }
      for (const Range& range : item.ranges) {
        if (!range.dropped) shown.ranges.push_back({range.start, range.end, range.got, range.active});
      }
      shown.path = item.finalPath;
      shown.error = item.error;
      shown.retries = item.retries;
      shown.restarts = item.restarts;
      bytes += arrived;
      total = total < 0 || item.total < 0 ? -1 : total + item.total;
      progress.items.push_back(std::move(shown));
    }
    totalSpeed.Sample(bytes, now);
    progress.total = Figures(bytes, total, totalSpeed);
    progress.paused = paused;
    std::lock_guard<std::mutex> lock(mutex);
    published = std::move(progress);
  }

  bool Busy() const {
    if (nextItem < items.size()) return true;
    return std::any_of(items.begin(), items.end(), [](const Item& item) { return item.state == ItemState::kRunning; });
  }

  int WaitMs(Clock::time_point now) const {
    auto wait = std::chrono::milliseconds(kProgressEvery);
    for (const Item& item : items) {
      if (item.state != ItemState::kRunning) continue;
      for (const Range& range : item.ranges) {
        if (range.active || range.done || range.dropped) continue;
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(range.due - now) +
                                  std::chrono::milliseconds(1));
      }
    }
    return static_cast<int>(std::max<long long>(0, wait.count()));
  }

  QueueProgress Run() {
    InitCurlOnce();
    {
      std::lock_guard<std::mutex> lock(mutex);
      multi = curl_multi_init();
    }
    while (Busy()) {
      const Clock::time_point now = Clock::now();
      if (cancelWanted) {
        StopAll();
        for (Item& item : items) {
          if (item.state == ItemState::kWaiting || item.state == ItemState::kRunning) {
            item.state = ItemState::kCancelled;
            Keep(item);
          }
        }
        nextItem = items.size();
        break;
      }
      if (pauseWanted != paused) {
        paused = pauseWanted;
        if (paused) StopAll();
      }
      if (!paused) StartTransfers(now);
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        char* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        Done(reinterpret_cast<Transfer*>(transfer), message->data.result);
      }
      Publish(Clock::now(), false);
      if (!Busy()) break;
      curl_multi_poll(multi, nullptr, 0, paused ? 1000 : WaitMs(Clock::now()), nullptr);
    }
    StopAll();
    for (Item& item : items) {
      if (item.state == ItemState::kRunning) Keep(item);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      curl_multi_cleanup(multi);
      multi = nullptr;
    }
    Publish(Clock::now(), true);
    std::lock_guard<std::mutex> lock(mutex);
    published.finished = true;
    return published;
  }

  void Wake() {
    std::lock_guard<std::mutex> lock(mutex);
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
};

DownloadQueue::DownloadQueue(std::vector<DownloadItem> items, QueueOptions options, QueueDisk& disk)
    : impl_(std::make_unique<Impl>(std::move(items), options, disk)) {}

DownloadQueue::~DownloadQueue() = default;

QueueProgress DownloadQueue::Run() { return impl_->Run(); }

void DownloadQueue::Pause() {
  impl_->pauseWanted = true;
  impl_->Wake();
}

void DownloadQueue::Resume() {
  impl_->pauseWanted = false;
  impl_->Wake();
}

void DownloadQueue::Cancel() {
  impl_->cancelWanted = true;
  impl_->Wake();
}

QueueProgress DownloadQueue::Progress() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->published;
}

bool AllDone(const QueueProgress& progress) {
  return std::all_of(progress.items.begin(), progress.items.end(),
                     [](const ItemProgress& item) { return item.state == ItemState::kDone; });
}

const char* StateName(ItemState state) {
  switch (state) {
    case ItemState::kWaiting: return "waiting";
    case ItemState::kRunning: return "running";
    case ItemState::kDone: return "done";
    case ItemState::kFailed: return "failed";
    case ItemState::kCancelled: return "cancelled";
  }
  return "";
}
