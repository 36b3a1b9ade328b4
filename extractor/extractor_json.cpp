/*
 * Turns the extractor's -J output into a title and a flat list of items to download.
 * ReadExtractorJson parses without exceptions and hands the root to AddEntry, which descends
 * through "entries" and numbers each leaf video. Each leaf passes its requested formats, or
 * itself, to AddFormat. AddFormat copies fields, headers and fragment addresses, and then
 * AddCookieLine builds a Cookie line from those addresses, so the fragments must be gathered
 * first.
 */
#include "extractor/extractor_json.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "extractor/format_cookies.h"
#include "text/ascii.h"

namespace {

using Json = nlohmann::json;

// The root is at depth 0; an entry nested more than eight "entries" levels below it is dropped
// without an error.
constexpr int kMaxDepth = 8;

// Gives empty for a non-object such as a null fragment, for a missing key, and for a non-string
// value such as "url": 5.
std::string StringOf(const Json& object, const char* key) {
  if (!object.is_object()) return std::string();
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::string();
  return found->get<std::string>();
}

// The URL of a fragment: its own "url", else the base joined with its "path".
std::string FragmentAddress(const Json& fragment, const std::string& base) {
  std::string url = StringOf(fragment, "url");
  if (!url.empty()) return url;
  const std::string path = StringOf(fragment, "path");
  return path.empty() ? std::string() : base + path;
}

int IntOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return 0;
  const double number = found->get<double>();
  // Null, negative and values of a million or more read as 0. Fractions are truncated, so 1280.7
  // gives 1280.
  return number >= 0 && number < 1e6 ? static_cast<int>(number) : 0;
}

// The count of bytes under `key`: a whole number from 1 up to 1 PiB; 0 when
// missing or unlikely.
std::int64_t ByteCountOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return 0;
  const double number = found->get<double>();
  // Fractions are truncated, and anything below 1 reads as 0.
  return number >= 1 && number <= 1125899906842624.0 ? static_cast<std::int64_t>(number) : 0;
}

// The format's "cookies" as its Cookie line, added to the one its headers
// may already have. A format without the field takes the video's, whose
// cookies without a Domain belong to the video's own address.
void AddCookieLine(const Json& format, const Json& entry, MediaItem& item) {
  std::string field = StringOf(format, "cookies");
  std::string ownHost = CookieHostOf(item.url);
  // The address comparison tells a separate format apart from the entry passed as its own format.
  // Only a separate format falls back to the video's field, and it then takes the video's host for
  // cookies that have no Domain.
  if (field.empty() && &format != &entry) {
    field = StringOf(entry, "cookies");
    ownHost = CookieHostOf(StringOf(entry, "url"));
  }
  if (field.empty()) return;
  std::vector<std::string> addresses;
  if (!item.url.empty()) addresses.push_back(item.url);
  // Every address the item fetches is passed. In the tests a cookie is kept only when each of
  // these addresses may carry it, so a single fragment on another host drops them all. The current
  // time lets expired cookies be left out.
  addresses.insert(addresses.end(), item.fragments.begin(), item.fragments.end());
  const std::string line =
      CookieLineFor(ReadFormatCookies(field), addresses, ownHost, static_cast<long long>(std::time(nullptr)));
  if (line.empty()) return;
  // Only the first header named cookie, in any letter case, is extended; otherwise a new header is
  // added last.
  for (HeaderField& header : item.headers) {
    if (AsciiLowerText(header.name) == "cookie") {
      header.value += "; " + line;
      return;
    }
  }
  item.headers.push_back(HeaderField{"Cookie", line});
}

void AddFormat(const Json& format, const Json& entry, const Json& fallbackHeaders, int video,
               std::vector<MediaItem>& items) {
  MediaItem item;
  item.url = StringOf(format, "url");
  item.protocol = StringOf(format, "protocol");
  item.manifestUrl = StringOf(format, "manifest_url");
  item.formatId = StringOf(format, "format_id");
  item.vcodec = StringOf(format, "vcodec");
  item.acodec = StringOf(format, "acodec");
  item.ext = StringOf(format, "ext");
  item.width = IntOf(format, "width");
  item.height = IntOf(format, "height");
  item.fileSize = ByteCountOf(format, "filesize");
  if (item.fileSize == 0) {
    item.fileSize = ByteCountOf(format, "filesize_approx");
    item.sizeGuessed = item.fileSize != 0;
  }
  item.video = video;
  const auto headers = format.find("http_headers");
  // A format's own http_headers object replaces the fallback completely instead of merging with
  // it. nlohmann keeps object keys sorted, so the headers come in name order, and non-string
  // values are skipped.
  const Json& headerObject = headers != format.end() && headers->is_object() ? *headers : fallbackHeaders;
  if (headerObject.is_object()) {
    for (const auto& [name, value] : headerObject.items()) {
      if (value.is_string()) item.headers.push_back(HeaderField{name, value.get<std::string>()});
    }
  }
  const auto fragments = format.find("fragments");
  // Protocols starting with "m3u8", such as "m3u8_native", keep no fragments.
  if (fragments != format.end() && fragments->is_array() && item.protocol.rfind("m3u8", 0) != 0) {
    const std::string base = StringOf(format, "fragment_base_url");
    for (const Json& fragment : *fragments) {
      std::string address = FragmentAddress(fragment, base);
      if (!address.empty()) item.fragments.push_back(std::move(address));
    }
  }
  AddCookieLine(format, entry, item);
  // An item with neither a URL nor a fragment is dropped, even though its video number is already
  // spent.
  if (!item.url.empty() || !item.fragments.empty()) items.push_back(std::move(item));
}

void AddEntry(const Json& entry, int depth, int& videos, std::vector<MediaItem>& items) {
  if (!entry.is_object() || depth > kMaxDepth) return;
  const auto entries = entry.find("entries");
  // A playlist's own fields are not read, and the playlist takes no video number.
  if (entries != entry.end() && entries->is_array()) {
    for (const Json& child : *entries) AddEntry(child, depth + 1, videos, items);
    return;
  }
  // The number is taken before any format is read, so an entry with no address still uses one. A
  // null entry returns above and does not.
  const int video = videos++;
  const Json noHeaders;
  const auto headers = entry.find("http_headers");
  // These are passed only to requested formats. The entry acting as its own format reads its
  // http_headers directly, so it gets noHeaders (null, not an object) as its fallback.
  const Json& entryHeaders = headers != entry.end() ? *headers : noHeaders;
  const auto requested = entry.find("requested_formats");
  // A non-empty requested_formats array replaces the entry's own url; an empty array falls through
  // to the entry itself.
  if (requested != entry.end() && requested->is_array() && !requested->empty()) {
    for (const Json& format : *requested) AddFormat(format, entry, entryHeaders, video, items);
    return;
  }
  AddFormat(entry, entry, noHeaders, video, items);
}

}  // namespace

ExtractorAnswer ReadExtractorJson(std::string_view json) {
  ExtractorAnswer answer;
  // With exceptions off, bad input gives a discarded value, and trailing text after an object also
  // counts as bad.
  const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) return answer;
  answer.readable = true;
  answer.title = StringOf(root, "title");
  int videos = 0;
  AddEntry(root, 0, videos, answer.items);
  return answer;
}
