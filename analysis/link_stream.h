// What the answer page may say about a link besides its headers: that it is
// a stream's playlist or manifest rather than a file, and which links are
// one video's picture and sound. Attributes in the link's tag after its
// closing delimiter (and after data-headers, which comes first):
//   data-stream="hls"|"dash"  the address is an HLS playlist or a DASH manifest
//   data-track="ID"           DASH: the Representation to fetch
//   data-role="video"|"audio" only the picture, or only the sound
//   data-group="N"            links with the same N are one video, to be muxed
// The link and title extraction never reads them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "streams/stream_plan.h"
#include "streams/stream_planner.h"

struct LinkStream {
  std::optional<StreamKind> kind;  // none: a plain file
  std::string track;               // DASH: the Representation's id; empty: chosen by quality
  TrackRole role = TrackRole::kBoth;
  std::string group;  // empty: the link stands alone
  friend bool operator==(const LinkStream&, const LinkStream&) = default;
};

inline constexpr std::string_view kStreamAttributeStart = " data-stream=\"";
inline constexpr std::string_view kTrackAttributeStart = " data-track=\"";
inline constexpr std::string_view kRoleAttributeStart = " data-role=\"";
inline constexpr std::string_view kGroupAttributeStart = " data-group=\"";

// True when `value` may stand in one of these attributes as it is: 1 to 200
// printable ASCII characters other than blank, " ' < > & \ and %.
bool StreamValueAllowed(std::string_view value);

// The attributes for `stream` as they follow the link (and its data-headers)
// in the tag: " data-stream=\"hls\"" and so on, each only when it says
// something; a value StreamValueAllowed refuses is left out.
std::string StreamAttributes(const LinkStream& stream);

// The text between `start` (` name="`) and the next quote, in the tag whose
// link delimiter ends at byte `linkEnd` of `page`, read up to the tag's ">"
// on the same line; nothing when the tag has no such attribute or it is
// unclosed.
std::optional<std::string_view> AttributeAfterLink(std::string_view page, std::size_t linkEnd, std::string_view start);

// The stream attributes of the tag whose link delimiter ends at byte
// `linkEnd` of `page`, read up to the tag's ">" on the same line. Unknown
// values and malformed attributes are ignored (a plain file alone).
LinkStream StreamAfterLink(std::string_view page, std::size_t linkEnd);
