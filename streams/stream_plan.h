// What fetching one HLS or DASH stream takes: its tracks, each an ordered
// list of pieces to fetch and write one after another. Plain data, made by
// the playlist and manifest readers and consumed by whoever fetches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A part of a resource: `length` bytes from `offset`.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// True when `range` can be asked for and stored: at least one byte, and its
// end (offset + length) not past the largest signed 64-bit file offset.
bool RangeFits(const ByteRange& range);

// A playlist or manifest address longer than this is refused: no server
// takes one, and a plan of many would not fit in memory.
inline constexpr std::size_t kLongestStreamAddress = std::size_t{8} << 10;

// A text kept once however many pieces carry it (the key's address on every
// segment it encrypts): copies share one string, compared by content.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}
  const std::string& str() const;
  operator const std::string&() const { return str(); }
  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }
  const char* data() const { return str().data(); }
  // True when `other` is this very copy (not only the same text).
  bool SameCopy(const SharedText& other) const { return text_ == other.text_; }
  friend bool operator==(const SharedText& a, const SharedText& b) { return a.SameCopy(b) || a.str() == b.str(); }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

 private:
  std::shared_ptr<const std::string> text_;
};

enum class KeyMethod {
  kNone,    // the piece is stored as it is
  kAes128,  // AES-128-CBC over the whole piece, PKCS#7 padding (see aes128_decryptor.h)
};

// How a piece is encrypted.
struct PieceKey {
  KeyMethod method = KeyMethod::kNone;
  SharedText address;                 // kAes128: where the 16 key bytes are fetched (absolute)
  std::array<std::uint8_t, 16> iv{};  // kAes128: the tag's IV, else the media sequence number
  friend bool operator==(const PieceKey&, const PieceKey&) = default;
};

enum class PieceKind {
  kInit,   // an initialisation section: written before the media pieces that follow it
  kMedia,  // media: written in order
};

// One thing to fetch. Written in list order, the pieces of a track are the
// track's file (fMP4: init section then fragments; MPEG-TS: the segments).
struct StreamPiece {
  std::string address;             // absolute
  std::optional<ByteRange> range;  // only these bytes of `address`; none: the whole resource
  PieceKind kind = PieceKind::kMedia;
  bool discontinuity = false;  // timestamps may restart here (new period, ad, left-out gap)
  PieceKey key;
  double seconds = 0;  // media: its duration as the playlist gives it (0 unknown)
  friend bool operator==(const StreamPiece&, const StreamPiece&) = default;
};

enum class TrackRole {
  kBoth,   // picture and sound together (or only one of them, unknown which)
  kVideo,  // picture only: goes together with an audio track
  kAudio,  // sound only
};

struct StreamTrack {
  TrackRole role = TrackRole::kBoth;
  std::string source;  // the media playlist, or the manifest, the pieces came from
  std::string id;      // DASH: the Representation's id; HLS: empty
  std::string codecs;  // as the playlist or manifest gives them; may be empty
  int width = 0;       // 0 when not given
  int height = 0;
  std::int64_t bandwidth = 0;  // bits per second, 0 when not given
  // Sound wanted only when the tracks before it carry none: a master that
  // names no codecs does not say whether its variants hold sound already.
  bool soundIfMissing = false;
  std::vector<StreamPiece> pieces;
};

enum class StreamStatus {
  kReady,        // `tracks` hold the pieces
  kUnreadable,   // not a playlist or manifest of the expected kind; `detail` says what is wrong
  kProtected,    // DRM or sample encryption: `detail` names the scheme ("SAMPLE-AES", "Widevine", ...)
  kEmpty,        // no media pieces (or no representation/variant to choose)
  kTooLarge,     // more pieces than kMaxStreamPieces in one track, or more than kMaxStreamPlanBytes in all
  kFetchFailed,  // a playlist or manifest could not be fetched; `detail` is its address
};

// A track of more pieces than this is refused (kTooLarge).
inline constexpr std::size_t kMaxStreamPieces = 200000;
// A plan that would take more memory than this is refused (kTooLarge): its
// pieces and their addresses, as PieceBytes counts them.
inline constexpr std::size_t kMaxStreamPlanBytes = std::size_t{256} << 20;

// What `piece` takes in memory, its address included (a shared key address
// is counted where it is made, once).
std::size_t PieceBytes(const StreamPiece& piece);

struct StreamPlan {
  StreamStatus status = StreamStatus::kReady;
  std::string detail;
  bool live = false;                // the stream is still growing (no end in the playlist, or a dynamic manifest)
  std::vector<StreamTrack> tracks;  // one (both, or audio only) or two (video, then audio)
};

// "ready", "unreadable", ... for logs and tests.
std::string_view StreamStatusName(StreamStatus status);

// "both", "video" or "audio".
std::string_view TrackRoleName(TrackRole role);
