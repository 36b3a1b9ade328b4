/*
 * Turns a media playlist into a StreamPlan with one track of segment pieces, or into a refusal
 * with a status and a reason. ReadHlsMedia walks the lines in order, letting tags set state
 * (duration, byte range, key, init section, discontinuity, gap, sequence number) that the next URI
 * line consumes and then resets. Key tags go through ReadKey and KeyState, where tags with no
 * segment between them form a run of alternatives. An init section is put in before the first
 * segment that follows a change of map. Piece count and estimated memory are checked after every
 * segment, and any failure returns a plan without tracks.
 */
#include "streams/hls_media.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "streams/address_resolve.h"
#include "streams/hls_lines.h"

namespace {

constexpr const char* kLongAddress = "an address longer than 8 KiB";
constexpr const char* kBadRange = "a byte range out of bounds";

// Accepts only a whole decimal string: "12x", "" and a leading minus all fail.
std::optional<std::uint64_t> Unsigned(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A byte range as a playlist gives it: "n[@o]".
struct RangeSpec {
  bool given = false;      // false: none, or malformed
  bool malformed = false;  // a range was given but cannot be read
  std::uint64_t length = 0;
  bool hasOffset = false;
  std::uint64_t offset = 0;
};

// Starts as malformed and clears that only at the end, so every early return reports a bad range.
// "100@20" gives length 100 and offset 20; "100" gives length 100 with no offset; "100@" fails on
// its empty offset.
RangeSpec ReadRangeSpec(std::string_view text) {
  RangeSpec spec;
  spec.malformed = true;
  const std::size_t at = text.find('@');
  const std::optional<std::uint64_t> length = Unsigned(text.substr(0, at));
  if (!length) return spec;
  spec.length = *length;
  if (at != std::string_view::npos) {
    const std::optional<std::uint64_t> offset = Unsigned(text.substr(at + 1));
    if (!offset) return spec;
    spec.hasOffset = true;
    spec.offset = *offset;
  }
  spec.given = true;
  spec.malformed = false;
  return spec;
}

constexpr const char* kTooManyPieces = "it lists too many segments";
constexpr const char* kTooManyBytes = "its segments would take more than 256 MiB of memory";

// `plan` failed with `status` and `detail`, without tracks.
StreamPlan& Refused(StreamPlan& plan, StreamStatus status, const char* detail) {
  plan.status = status;
  plan.detail = detail;
  // Clearing the tracks keeps a refused plan from offering anything partly read.
  plan.tracks.clear();
  return plan;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x..." as 16 bytes, the number right-aligned; nothing when malformed.
std::optional<std::array<std::uint8_t, 16>> ReadIv(std::string_view text) {
  if (!text.starts_with("0x") && !text.starts_with("0X")) return std::nullopt;
  text.remove_prefix(2);
  // At most 32 hex digits fit 16 bytes; a bare prefix is rejected.
  if (text.empty() || text.size() > 32) return std::nullopt;
  std::array<std::uint8_t, 16> iv{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = HexDigit(text[text.size() - 1 - i]);
    if (digit < 0) return std::nullopt;
    // Digits are taken from the right: even positions fill a byte's low nibble, odd ones its high
    // nibble, so "0xABC" gives 0A then BC in the last two bytes.
    iv[15 - i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit : digit << 4);
  }
  return iv;
}

std::array<std::uint8_t, 16> SequenceIv(std::uint64_t sequence) {
  std::array<std::uint8_t, 16> iv{};
  // The sequence number goes big-endian into the last 8 bytes and the first 8 stay zero: sequence
  // 258 gives 01 in byte 14 and 02 in byte 15.
  for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return iv;
}

// The name users know a key format by.
std::string SchemeOfKeyFormat(const std::string& format) {
  if (format == "com.apple.streamingkeydelivery") return "FairPlay";
  if (format == "urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed" || format == "com.widevine") return "Widevine";
  if (format == "com.microsoft.playready" || format == "urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95") {
    return "PlayReady";
  }
  // Formats not listed are shown as given.
  return format;
}

// The keys the latest run of #EXT-X-KEY tags offers (tags with no segment
// between them are alternatives): the first this program can use, else the
// scheme of the first that stops it.
struct KeyState {
  std::optional<PieceKey> usable = PieceKey{};  // clear until the first key tag
  bool tagIv = false;                           // `usable->iv` came from the tag
  std::string refusal;
  bool runOpen = false;    // no segment since the last key tag
  std::size_t bytes = 0;  // the key addresses kept, in bytes
};

// Reads one key tag into `state`; false with `failure` set when a usable
// tag is malformed.
bool ReadKey(std::string_view line, std::string_view address, KeyState& state, StreamPlan& failure) {
  // The first key tag after a segment starts a new run, dropping the previous run's key and
  // refusal; further tags before a segment only add alternatives.
  if (!state.runOpen) {
    state.usable.reset();
    state.tagIv = false;
    state.refusal.clear();
    state.runOpen = true;
  }
  const HlsAttributes attributes(line);
  const std::string method = attributes.Get("METHOD");
  const std::string format = attributes.Get("KEYFORMAT");
  const bool identity = format.empty() || format == "identity";
  // A non-identity KEYFORMAT or a method other than NONE and AES-128 cannot be used; only the
  // first such tag of the run names the refusal, by scheme or by method ("unknown" when METHOD is
  // absent).
  if (!identity || (method != "NONE" && method != "AES-128")) {
    if (state.refusal.empty()) {
      state.refusal = !identity ? SchemeOfKeyFormat(format) : method.empty() ? std::string("unknown") : method;
    }
    return true;
  }
  // Once a usable key is found, later alternatives of the run are ignored, even malformed ones.
  if (state.usable) return true;
  PieceKey key;
  bool tagIv = false;
  // METHOD=NONE keeps a default PieceKey, as before the first key tag.
  if (method == "AES-128") {
    const std::string uri = attributes.Get("URI");
    if (uri.empty()) {
      failure.status = StreamStatus::kUnreadable;
      failure.detail = "AES-128 key without URI";
      return false;
    }
    key.method = KeyMethod::kAes128;
    std::string resolved = ResolveAddress(address, uri);
    if (resolved.size() > kLongestStreamAddress) {
      failure.status = StreamStatus::kUnreadable;
      failure.detail = kLongAddress;
      return false;
    }
    // The resolved address counts toward the plan's memory limit, checked together with the pieces
    // in ReadHlsMedia.
    state.bytes += resolved.capacity();
    key.address = std::move(resolved);  // shared by every piece it encrypts
    // Without an IV attribute each piece later gets its sequence number as IV.
    if (attributes.Has("IV")) {
      const std::optional<std::array<std::uint8_t, 16>> iv = ReadIv(attributes.Get("IV"));
      if (!iv) {
        failure.status = StreamStatus::kUnreadable;
        failure.detail = "malformed IV";
        return false;
      }
      key.iv = *iv;
      tagIv = true;
    }
  }
  state.usable = key;
  state.tagIv = tagIv;
  return true;
}

}  // namespace

StreamPlan ReadHlsMedia(std::string_view text, std::string_view address) {
  StreamPlan plan;
  const std::optional<std::vector<std::string_view>> lines = HlsLines(text);
  if (!lines) {
    plan.status = StreamStatus::kUnreadable;
    plan.detail = "not an HLS playlist";
    return plan;
  }
  StreamTrack track;
  track.source = std::string(address);
  std::uint64_t sequence = 0;
  bool endList = false;
  bool vod = false;
  double seconds = 0;
  bool discontinuity = false;
  bool gap = false;
  RangeSpec range;
  std::size_t planBytes = 0;
  // Lets a byte range without an offset continue where the previous range of the same address
  // ended: "100@0" then "50" gives offsets 0 and 100.
  std::map<std::string, std::uint64_t> rangeEnds;  // where the last range of each resource ended
  KeyState key;
  std::optional<StreamPiece> map;         // the init section in force
  bool mapTagIv = false;                  // its key's IV came from the key tag
  std::optional<StreamPiece> mapWritten;  // the last one put into the track
  for (const std::string_view line : *lines) {
    if (line.front() != '#') {
      // Any segment line closes the key run, so the next key tag begins a new set of alternatives.
      key.runOpen = false;
      // A GAP segment yields no piece but still uses a sequence number, drops its byte range and
      // duration, and marks the next piece as a discontinuity.
      if (gap) {
        gap = false;
        discontinuity = true;
        range = RangeSpec{};
        seconds = 0;
        ++sequence;
        continue;
      }
      // Every alternative of the current run was unusable, so the plan is kProtected with the
      // first refused scheme or method as detail.
      if (!key.usable) {
        plan.status = StreamStatus::kProtected;
        plan.detail = key.refusal;
        return plan;
      }
      // The init section is put in again only when its address or range differs from the one last
      // written; it takes the pending discontinuity, so the segment after it does not repeat it.
      if (map && (!mapWritten || mapWritten->address != map->address || mapWritten->range != map->range)) {
        StreamPiece init = *map;
        // Unless the key tag gave an IV, the init piece's IV comes from the sequence number of the
        // segment it precedes.
        if (init.key.method == KeyMethod::kAes128 && !mapTagIv) init.key.iv = SequenceIv(sequence);
        init.discontinuity = discontinuity;
        discontinuity = false;
        planBytes += PieceBytes(init);
        track.pieces.push_back(init);
        mapWritten = map;
      }
      StreamPiece piece;
      piece.address = ResolveAddress(address, line);
      if (piece.address.size() > kLongestStreamAddress) return Refused(plan, StreamStatus::kUnreadable, kLongAddress);
      if (range.given) {
        // Without @offset the range continues the same address's previous range, or starts at 0
        // for a first one, since operator[] inserts 0.
        const std::uint64_t offset = range.hasOffset ? range.offset : rangeEnds[piece.address];
        piece.range = ByteRange{offset, range.length};
        if (!RangeFits(*piece.range)) return Refused(plan, StreamStatus::kUnreadable, kBadRange);
        rangeEnds[piece.address] = offset + range.length;
        range = RangeSpec{};
      } else if (range.malformed) {
        return Refused(plan, StreamStatus::kUnreadable, kBadRange);
      }
      piece.discontinuity = discontinuity;
      piece.seconds = seconds;
      piece.key = *key.usable;
      if (piece.key.method == KeyMethod::kAes128 && !key.tagIv) piece.key.iv = SequenceIv(sequence);
      planBytes += PieceBytes(piece);
      track.pieces.push_back(std::move(piece));
      // Both limits are checked after the piece is added, so the plan fails as soon as it passes
      // kMaxStreamPieces or the byte limit; key address bytes count too.
      if (track.pieces.size() > kMaxStreamPieces) return Refused(plan, StreamStatus::kTooLarge, kTooManyPieces);
      if (planBytes + key.bytes > kMaxStreamPlanBytes) return Refused(plan, StreamStatus::kTooLarge, kTooManyBytes);
      discontinuity = false;
      seconds = 0;
      ++sequence;
    } else if (IsHlsTag(line, "#EXTINF")) {
      // Takes the duration before the comma: "#EXTINF:2.5,title" gives 2.5; NaN, negative or huge
      // values become 0.
      const std::string value(HlsTagValue(line).substr(0, HlsTagValue(line).find(',')));
      seconds = std::strtod(value.c_str(), nullptr);
      if (!(seconds >= 0 && seconds < 1e9)) seconds = 0;
    } else if (IsHlsTag(line, "#EXT-X-BYTERANGE")) {
      // A later BYTERANGE before the URI replaces an earlier one; a malformed one is kept so the
      // segment is refused.
      range = ReadRangeSpec(HlsTagValue(line));
    } else if (IsHlsTag(line, "#EXT-X-MAP")) {
      const HlsAttributes attributes(line);
      StreamPiece init;
      init.kind = PieceKind::kInit;
      init.address = ResolveAddress(address, attributes.Get("URI"));
      if (init.address.size() > kLongestStreamAddress) return Refused(plan, StreamStatus::kUnreadable, kLongAddress);
      if (attributes.Has("BYTERANGE")) {
        const RangeSpec spec = ReadRangeSpec(attributes.Get("BYTERANGE"));
        // An init range must read cleanly; with no @offset its offset is 0, since rangeEnds is not
        // used for init sections.
        if (!spec.given) return Refused(plan, StreamStatus::kUnreadable, kBadRange);
        init.range = ByteRange{spec.offset, spec.length};
        if (!RangeFits(*init.range)) return Refused(plan, StreamStatus::kUnreadable, kBadRange);
      }
      // The init section takes the key in force when its MAP tag is read, not the key of the
      // segment it later precedes.
      if (key.usable) init.key = *key.usable;
      mapTagIv = key.tagIv;
      map = init;
    } else if (IsHlsTag(line, "#EXT-X-KEY")) {
      if (!ReadKey(line, address, key, plan)) return plan;
      continue;
    } else if (IsHlsTag(line, "#EXT-X-MEDIA-SEQUENCE")) {
      // A malformed sequence number falls back to 0.
      sequence = Unsigned(HlsTagValue(line)).value_or(0);
    } else if (IsHlsTag(line, "#EXT-X-DISCONTINUITY")) {
      discontinuity = true;
    } else if (IsHlsTag(line, "#EXT-X-GAP")) {
      gap = true;
    } else if (IsHlsTag(line, "#EXT-X-ENDLIST")) {
      endList = true;
    } else if (IsHlsTag(line, "#EXT-X-PLAYLIST-TYPE")) {
      vod = HlsTagValue(line) == "VOD";
    } else if (IsHlsTag(line, "#EXT-X-STREAM-INF")) {
      plan.status = StreamStatus::kUnreadable;
      plan.detail = "a master playlist";
      return plan;
    }
  }
  // Live unless the playlist has ENDLIST or declares itself VOD; a PLAYLIST-TYPE of EVENT counts
  // as live.
  plan.live = !endList && !vod;
  bool anyMedia = false;
  for (const StreamPiece& piece : track.pieces) anyMedia = anyMedia || piece.kind == PieceKind::kMedia;
  // With no segment the plan is kEmpty and carries no track.
  if (!anyMedia) {
    plan.status = StreamStatus::kEmpty;
    return plan;
  }
  plan.tracks.push_back(std::move(track));
  return plan;
}
