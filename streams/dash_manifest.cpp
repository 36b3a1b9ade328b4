/*
 * Parses a DASH MPD with pugixml into a DashManifest of periods and their audio and video
 * representations. ReadDashManifest checks the root element, then walks Period, AdaptationSet and
 * Representation, resolving BaseURL at each level and reading segment addressing through
 * ReadSegments. One Reading value is shared by the whole walk: it totals the memory kept, refuses
 * over-long addresses and records only the first failure, after which nothing more is added and
 * the periods are discarded. Periods without a duration then get one from the next period's start
 * or the presentation's end.
 */
#include "streams/dash_manifest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <pugixml.hpp>

#include "streams/address_resolve.h"
#include "streams/dash_template.h"
#include "streams/media_codecs.h"

namespace {

// Names are compared without their namespace prefix, so "mpd:Period" matches "Period".
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns a null node when nothing matches; Attribute and Child then give empty results, so absent
// levels need no separate checks.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  }
  return pugi::xml_node();
}

template <typename Visit>
void EachChild(const pugi::xml_node& node, std::string_view name, Visit visit) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == name) visit(child);
  }
}

// Gives an empty view for a null node and for a missing attribute alike; HasAttribute tells the
// two apart.
std::string_view Attribute(const pugi::xml_node& node, const char* name) {
  if (!node) return {};
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? std::string_view(attribute.value()) : std::string_view();
}

bool HasAttribute(const pugi::xml_node& node, const char* name) { return node && node.attribute(name); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The whole trimmed text must parse: "12a", "", "-1" and values past 64 bits give nothing.
std::optional<std::uint64_t> Unsigned(std::string_view text) {
  text = Trimmed(text);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> Signed(std::string_view text) {
  text = Trimmed(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The first of `nodes` (inner level first) that has `name`.
std::string_view Inherited(std::initializer_list<pugi::xml_node> nodes, const char* name) {
  for (const pugi::xml_node& node : nodes) {
    if (HasAttribute(node, name)) return Attribute(node, name);
  }
  return {};
}

// What reading a manifest has kept so far, and the first reason to stop.
struct Reading {
  std::size_t bytes = 0;  // the representations' records and texts
  StreamStatus status = StreamStatus::kReady;
  std::string detail;

  // Later failures are ignored, so detail explains the first one.
  void Fail(StreamStatus failed, std::string why) {
    if (status != StreamStatus::kReady) return;
    status = failed;
    detail = std::move(why);
  }
  // Counts `size` bytes more; false (failed) past the plan's bound.
  bool Keep(std::size_t size) {
    // Keeps counting after a failure, but then always returns false.
    bytes += size;
    if (bytes > kMaxStreamPlanBytes) Fail(StreamStatus::kTooLarge, "its representations would take more than 256 MiB of memory");
    return status == StreamStatus::kReady;
  }
  // False (failed) when `address` is longer than an address may be.
  bool Short(std::string_view address) {
    if (address.size() > kLongestStreamAddress) Fail(StreamStatus::kUnreadable, "an address longer than 8 KiB");
    return status == StreamStatus::kReady;
  }
};

// "a-b" as a byte range; nothing when `text` is empty. A range that is
// malformed or does not fit (RangeFits) fails `reading`.
std::optional<ByteRange> ReadRange(std::string_view text, Reading& reading) {
  // "100-199" gives offset 100 and length 100; a missing dash, a reversed pair, or a last byte of
  // UINT64_MAX (whose length would wrap to zero when first is 0) fails.
  if (Trimmed(text).empty()) return std::nullopt;
  const std::size_t dash = text.find('-');
  const std::optional<std::uint64_t> first = Unsigned(text.substr(0, dash));
  const std::optional<std::uint64_t> last =
      dash == std::string_view::npos ? std::nullopt : Unsigned(text.substr(dash + 1));
  if (!first || !last || *last < *first || *last == UINT64_MAX || !RangeFits(ByteRange{*first, *last - *first + 1})) {
    reading.Fail(StreamStatus::kUnreadable, "a byte range out of bounds");
    return std::nullopt;
  }
  return ByteRange{*first, *last - *first + 1};
}

// A segment duration: a decimal number of timescale units ("4000",
// "2000000.0"); 0 when missing, malformed, negative or beyond 10^15.
double Duration(std::string_view text) {
  text = Trimmed(text);
  double value = 0;
  // "inf" and "nan" parse here, but the range check below turns both into 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value > 0 && value <= 1e15 ? value : 0;
}

// The base for the level below `node`: its first BaseURL resolved against
// `base`; one too long fails `reading`.
std::string BaseOf(const pugi::xml_node& node, const std::string& base, Reading& reading) {
  const pugi::xml_node url = Child(node, "BaseURL");
  if (!url) return base;
  // An empty BaseURL keeps the base; a resolved address that is too long fails reading and the old
  // base is kept.
  const std::string_view text = Trimmed(url.text().get());
  std::string resolved = text.empty() ? base : ResolveAddress(base, text);
  return reading.Short(resolved) ? resolved : base;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The name of the scheme a ContentProtection element stands for.
std::string SchemeName(const pugi::xml_node& protection) {
  // Trimmed and lowercased first, so letter case in the URI does not matter. Known URIs map to
  // named systems, mp4protection gives "CENC" plus its value, and any other URI is returned as
  // written.
  const std::string scheme = Lower(Trimmed(Attribute(protection, "schemeIdUri")));
  if (scheme == "urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed") return "Widevine";
  if (scheme == "urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95") return "PlayReady";
  if (scheme == "urn:uuid:94ce86fb-07ff-4f43-adb8-93d2fa968ca2") return "FairPlay";
  if (scheme == "urn:uuid:e2719d58-a985-b3c9-781a-b030af78d30e" ||
      scheme == "urn:uuid:1077efec-c0b2-4d02-ace3-3c1e52e2fb4b") {
    return "ClearKey";
  }
  if (scheme == "urn:mpeg:dash:mp4protection:2011") {
    const std::string_view value = Attribute(protection, "value");
    return value.empty() ? std::string("CENC") : "CENC " + std::string(value);
  }
  return scheme.empty() ? std::string("ContentProtection") : scheme;
}

// The scheme protecting content whose ContentProtection elements are under
// `nodes`: a DRM system's name before the generic "CENC".
std::string Protection(std::initializer_list<pugi::xml_node> nodes) {
  // Levels are checked in order, and the first level that names a DRM system wins: a set naming
  // one beats a representation carrying only CENC. The generic name is returned only when no level
  // names a system.
  std::string generic;
  for (const pugi::xml_node& node : nodes) {
    std::string found;
    EachChild(node, "ContentProtection", [&](const pugi::xml_node& protection) {
      const std::string name = SchemeName(protection);
      if (name.starts_with("CENC") || name == "ContentProtection") {
        if (generic.empty()) generic = name;
      } else if (found.empty()) {
        found = name;
      }
    });
    if (!found.empty()) return found;
  }
  return generic;
}

enum class ContentKind { kVideo, kAudio, kOther, kUnknown };

// contentType decides first, then the mimeType prefix, then the codecs. A non-empty type such as
// "text" gives kOther, and kUnknown keeps the default role.
ContentKind KindOf(std::string_view contentType, std::string_view mimeType, std::string_view codecs) {
  if (contentType == "video") return ContentKind::kVideo;
  if (contentType == "audio") return ContentKind::kAudio;
  if (!contentType.empty()) return ContentKind::kOther;
  if (mimeType.starts_with("video/")) return ContentKind::kVideo;
  if (mimeType.starts_with("audio/")) return ContentKind::kAudio;
  if (!mimeType.empty()) return ContentKind::kOther;
  if (CodecsHaveVideo(codecs)) return ContentKind::kVideo;
  if (CodecsHaveAudio(codecs)) return ContentKind::kAudio;
  return ContentKind::kUnknown;
}

DashUrl UrlOf(const std::string& base, std::string_view reference, std::string_view range, Reading& reading) {
  DashUrl url;
  // A blank reference means the base itself; the range is read only when the address is short
  // enough, and the memory is counted either way.
  url.address = Trimmed(reference).empty() ? base : ResolveAddress(base, Trimmed(reference));
  if (reading.Short(url.address)) url.range = ReadRange(range, reading);
  reading.Keep(sizeof url + url.address.size());
  return url;
}

void ReadTemplate(const pugi::xml_node& rep, const pugi::xml_node& set, const pugi::xml_node& period,
                  DashSegments& segments, Reading& reading) {
  const pugi::xml_node r = Child(rep, "SegmentTemplate");
  const pugi::xml_node s = Child(set, "SegmentTemplate");
  const pugi::xml_node p = Child(period, "SegmentTemplate");
  segments.addressing = DashAddressing::kTemplate;
  // Each attribute is inherited on its own, so media can come from the representation while
  // timescale comes from the period.
  segments.media = std::string(Inherited({r, s, p}, "media"));
  segments.initialization = std::string(Inherited({r, s, p}, "initialization"));
  // An Initialization child is consulted only when no level has an initialization attribute.
  if (segments.initialization.empty()) {
    for (const pugi::xml_node& node : {r, s, p}) {
      const pugi::xml_node init = Child(node, "Initialization");
      if (init) {
        segments.initialization = std::string(Attribute(init, "sourceURL"));
        break;
      }
    }
  }
  // Both templates are length-checked before anything else is read, since the id expands inside
  // them.
  if (!reading.Short(segments.media) || !reading.Short(segments.initialization)) return;
  reading.Keep(segments.media.size() + segments.initialization.size());
  segments.startNumber = Unsigned(Inherited({r, s, p}, "startNumber")).value_or(1);
  segments.endNumber = Unsigned(Inherited({r, s, p}, "endNumber"));
  // A timescale of 0 or one that is missing becomes 1.
  segments.timescale = std::max<std::uint64_t>(1, Unsigned(Inherited({r, s, p}, "timescale")).value_or(1));
  segments.duration = Duration(Inherited({r, s, p}, "duration"));
  segments.presentationTimeOffset = Unsigned(Inherited({r, s, p}, "presentationTimeOffset")).value_or(0);
  // Only the innermost SegmentTimeline is used; outer ones are ignored.
  for (const pugi::xml_node& node : {r, s, p}) {
    const pugi::xml_node timeline = Child(node, "SegmentTimeline");
    if (!timeline) continue;
    EachChild(timeline, "S", [&](const pugi::xml_node& entry) {
      DashTimelineEntry read;
      read.time = Unsigned(Attribute(entry, "t"));
      read.duration = Unsigned(Attribute(entry, "d")).value_or(0);
      // r is read as signed because DASH allows a negative repeat count.
      read.repeat = Signed(Attribute(entry, "r")).value_or(0);
      // Entries beyond the memory bound are dropped, and reading fails.
      if (reading.Keep(sizeof read)) segments.timeline.push_back(read);
    });
    break;
  }
}

void ReadList(const pugi::xml_node& rep, const pugi::xml_node& set, const pugi::xml_node& period,
              DashSegments& segments, Reading& reading) {
  const pugi::xml_node r = Child(rep, "SegmentList");
  const pugi::xml_node s = Child(set, "SegmentList");
  const pugi::xml_node p = Child(period, "SegmentList");
  segments.addressing = DashAddressing::kList;
  segments.timescale = std::max<std::uint64_t>(1, Unsigned(Inherited({r, s, p}, "timescale")).value_or(1));
  segments.duration = Duration(Inherited({r, s, p}, "duration"));
  for (const pugi::xml_node& node : {r, s, p}) {
    const pugi::xml_node init = Child(node, "Initialization");
    if (init) {
      // Resolves against segments.base, so ReadPeriod must set that field before this runs.
      segments.init = UrlOf(segments.base, Attribute(init, "sourceURL"), Attribute(init, "range"), reading);
      break;
    }
  }
  for (const pugi::xml_node& node : {r, s, p}) {
    if (!Child(node, "SegmentURL")) continue;
    EachChild(node, "SegmentURL", [&](const pugi::xml_node& url) {
      // Once reading has failed, the remaining URLs are skipped.
      if (reading.status != StreamStatus::kReady) return;
      segments.list.push_back(UrlOf(segments.base, Attribute(url, "media"), Attribute(url, "mediaRange"), reading));
    });
    break;
  }
}

// Folds the segment addressing of the three levels into `segments`: the
// innermost level that says anything decides how.
void ReadSegments(const pugi::xml_node& rep, const pugi::xml_node& set, const pugi::xml_node& period,
                  DashSegments& segments, Reading& reading) {
  // For a representation with SegmentBase under a period with SegmentTemplate, the SegmentBase is
  // met first and returns, so no template is read and the addressing keeps its default.
  for (const pugi::xml_node& node : {rep, set, period}) {
    if (Child(node, "SegmentTemplate")) return ReadTemplate(rep, set, period, segments, reading);
    if (Child(node, "SegmentList")) return ReadList(rep, set, period, segments, reading);
    if (Child(node, "SegmentBase")) return;
  }
}

int Dimension(std::string_view text) {
  const std::optional<std::uint64_t> value = Unsigned(text);
  // Missing values, malformed values and values above 100000 become 0.
  return value && *value <= 100000 ? static_cast<int>(*value) : 0;
}

void ReadPeriod(const pugi::xml_node& period, const std::string& base, DashPeriod& read, Reading& reading) {
  const std::string periodBase = BaseOf(period, base, reading);
  EachChild(period, "AdaptationSet", [&](const pugi::xml_node& set) {
    const std::string setBase = BaseOf(set, periodBase, reading);
    EachChild(set, "Representation", [&](const pugi::xml_node& rep) {
      // After a failure, the remaining representations are still visited but not read.
      if (reading.status != StreamStatus::kReady) return;
      DashRepresentation representation;
      representation.id = std::string(Attribute(rep, "id"));
      // The id fills templates: one as long as an address is refused.
      if (!reading.Short(representation.id)) return;
      representation.mimeType = std::string(Inherited({rep, set}, "mimeType"));
      representation.codecs = std::string(Inherited({rep, set}, "codecs"));
      const ContentKind kind =
          KindOf(Inherited({rep, set}, "contentType"), representation.mimeType, representation.codecs);
      // Tracks of another kind, such as text, are left out.
      if (kind == ContentKind::kOther) return;
      if (kind == ContentKind::kVideo) {
        // A video representation whose codecs also name audio carries both.
        representation.role = CodecsHaveAudio(representation.codecs) ? TrackRole::kBoth : TrackRole::kVideo;
      } else if (kind == ContentKind::kAudio) {
        representation.role = TrackRole::kAudio;
      }
      // Clamped so that a bandwidth above INT64_MAX does not wrap negative.
      representation.bandwidth = static_cast<std::int64_t>(
          std::min<std::uint64_t>(Unsigned(Attribute(rep, "bandwidth")).value_or(0), INT64_MAX));
      representation.width = Dimension(Inherited({rep, set}, "width"));
      representation.height = Dimension(Inherited({rep, set}, "height"));
      representation.protection = Protection({rep, set});
      // Must come before ReadSegments, because ReadList resolves its addresses against this base.
      representation.segments.base = BaseOf(rep, setBase, reading);
      ReadSegments(rep, set, period, representation.segments, reading);
      // A representation that pushes past the memory bound is not appended.
      if (!reading.Keep(sizeof representation + representation.id.size() + representation.codecs.size() +
                        representation.mimeType.size() + representation.segments.base.size())) {
        return;
      }
      read.representations.push_back(std::move(representation));
    });
  });
}

}  // namespace

DashManifest ReadDashManifest(std::string_view xml, std::string_view address) {
  DashManifest manifest;
  manifest.address = std::string(address);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    manifest.status = StreamStatus::kUnreadable;
    manifest.detail = std::string("not XML: ") + parsed.description();
    return manifest;
  }
  const pugi::xml_node mpd = document.document_element();
  if (LocalName(mpd) != "MPD") {
    manifest.status = StreamStatus::kUnreadable;
    manifest.detail = "not a DASH manifest";
    return manifest;
  }
  // Only type "dynamic" marks the manifest as live.
  manifest.live = Attribute(mpd, "type") == "dynamic";
  manifest.duration = ReadDashDuration(Attribute(mpd, "mediaPresentationDuration"));
  Reading reading;
  // A BaseURL on MPD is resolved against the manifest's own address and becomes the base for every
  // period.
  const std::string base = BaseOf(mpd, manifest.address, reading);
  double next = 0;
  EachChild(mpd, "Period", [&](const pugi::xml_node& period) {
    if (reading.status != StreamStatus::kReady) return;
    DashPeriod read;
    read.id = std::string(Attribute(period, "id"));
    // A missing start follows on from the previous period: start 0 with duration 30 makes the next
    // one start at 30; without a duration, the next start equals this one's.
    read.start = ReadDashDuration(Attribute(period, "start")).value_or(next);
    read.duration = ReadDashDuration(Attribute(period, "duration"));
    ReadPeriod(period, base, read, reading);
    next = read.start + read.duration.value_or(0);
    if (reading.Keep(sizeof read + read.id.size())) manifest.periods.push_back(std::move(read));
  });
  // On failure, partly read periods are discarded, so the caller gets either the whole manifest or
  // none of it.
  if (reading.status != StreamStatus::kReady) {
    manifest.status = reading.status;
    manifest.detail = std::move(reading.detail);
    manifest.periods.clear();
    return manifest;
  }
  // A period without its own duration lasts until the next one starts, the
  // last one until the presentation ends.
  for (std::size_t i = 0; i < manifest.periods.size(); ++i) {
    DashPeriod& period = manifest.periods[i];
    if (period.duration) continue;
    if (i + 1 < manifest.periods.size()) {
      // Starts of 0 and 30 give the first period 30; a later period starting earlier gives 0
      // rather than a negative value. A last period starting at 30 in a presentation of 100 gets
      // 70, and it keeps no duration when the presentation gives none.
      period.duration = std::max(0.0, manifest.periods[i + 1].start - period.start);
    } else if (manifest.duration) {
      period.duration = std::max(0.0, *manifest.duration - period.start);
    }
  }
  return manifest;
}
