// Reading a DASH manifest (MPD) into plain records: its periods and, for
// each representation of picture or sound, how its segments are addressed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams/stream_plan.h"

// One <S t d r> of a SegmentTimeline.
struct DashTimelineEntry {
  std::optional<std::uint64_t> time;  // t
  std::uint64_t duration = 0;         // d
  std::int64_t repeat = 0;            // r; -1: up to the next entry's time or the period's end
};

// An address with an optional byte range (SegmentList, Initialization).
struct DashUrl {
  std::string address;  // absolute
  std::optional<ByteRange> range;
};

enum class DashAddressing {
  kSingleFile,  // the BaseURL is the whole representation (SegmentBase, or nothing at all)
  kTemplate,    // SegmentTemplate
  kList,        // SegmentList
};

// How one representation's segments are found, with everything inherited
// from the period and adaptation set already folded in.
struct DashSegments {
  DashAddressing addressing = DashAddressing::kSingleFile;
  std::string base;            // the BaseURL of the representation, absolute
  std::string media;           // kTemplate: the media template, as given
  std::string initialization;  // kTemplate: the initialization template, as given; may be empty
  std::uint64_t startNumber = 1;
  std::optional<std::uint64_t> endNumber;
  std::uint64_t timescale = 1;
  double duration = 0;         // of each segment in timescale units (may be fractional); 0: the timeline gives them
  std::uint64_t presentationTimeOffset = 0;
  std::vector<DashTimelineEntry> timeline;
  std::optional<DashUrl> init;  // kList: the Initialization section
  std::vector<DashUrl> list;    // kList: the SegmentURLs in order
};

struct DashRepresentation {
  std::string id;
  TrackRole role = TrackRole::kBoth;  // by contentType, else mimeType, else codecs
  std::int64_t bandwidth = 0;
  int width = 0;
  int height = 0;
  std::string codecs;
  std::string mimeType;
  std::string protection;  // the scheme that protects it ("Widevine", "PlayReady", "CENC cbcs", ...); empty: clear
  DashSegments segments;
};

struct DashPeriod {
  std::string id;
  double start = 0;                                 // seconds from the presentation's start
  std::optional<double> duration;                   // seconds; nothing when unknown (a live presentation)
  std::vector<DashRepresentation> representations;  // picture and sound only, in manifest order
};

struct DashManifest {
  // kUnreadable when it is no MPD, or names an address longer than
  // kLongestStreamAddress or a byte range that does not fit (RangeFits);
  // kTooLarge when its representations would take more than
  // kMaxStreamPlanBytes; `detail` says why.
  StreamStatus status = StreamStatus::kReady;
  std::string detail;
  std::string address;             // where it was fetched from
  bool live = false;               // type="dynamic"
  std::optional<double> duration;  // mediaPresentationDuration
  std::vector<DashPeriod> periods;
};

// Reads the manifest text fetched from `address` (the address after
// redirects); BaseURLs are resolved level by level from `address`. Never
// throws: what is not an MPD gives kUnreadable.
DashManifest ReadDashManifest(std::string_view xml, std::string_view address);
