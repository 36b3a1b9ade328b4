/*
 * Turns master playlist text into variants and audio renditions, then picks the tracks to fetch
 * for a requested quality. ReadHlsMaster walks the lines once, holding each #EXT-X-STREAM-INF in a
 * pending variant until the next non-tag line gives its address, and collects TYPE=AUDIO
 * renditions as they come. ChooseHlsTracks ranks the variants that are not sound alone through
 * PreferPicture, looks up the winner's audio group with SoundOfGroup, and falls back to sound-only
 * variants when no picture exists. The tracks it returns hold copies of the chosen fields.
 */
#include "streams/hls_master.h"

#include <charconv>

#include "streams/address_resolve.h"
#include "streams/hls_lines.h"
#include "streams/media_codecs.h"

namespace {

// Parses a leading decimal number; an error, zero or a negative value all give 0, so 0 means
// unknown. Trailing text is not checked: "640abc" gives 640.
std::int64_t Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && value > 0 ? value : 0;
}

void ReadResolution(std::string_view text, int& width, int& height) {
  // Either case of x separates width from height: "1280X720" gives 1280 and 720.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return;
  const std::int64_t w = Number(text.substr(0, x));
  const std::int64_t h = Number(text.substr(x + 1));
  // Both sides must be positive and at most 100000, else width and height keep their earlier
  // values (0 for a fresh variant).
  if (w <= 0 || h <= 0 || w > 100000 || h > 100000) return;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

bool AudioOnly(const HlsVariant& variant) {
  return variant.height == 0 && CodecsHaveAudio(variant.codecs) && !CodecsHaveVideo(variant.codecs);
}

const HlsVariant* BestPicture(const HlsMaster& master, StreamQuality quality) {
  const HlsVariant* best = nullptr;
  for (const HlsVariant& variant : master.variants) {
    if (AudioOnly(variant)) continue;
    // The first eligible variant seeds the choice; a later one replaces it only when PreferPicture
    // favours its height and bandwidth over the current best's.
    if (best == nullptr || PreferPicture(quality, variant.height, variant.bandwidth, best->height, best->bandwidth)) {
      best = &variant;
    }
  }
  return best;
}

const HlsVariant* BestSoundOnly(const HlsMaster& master) {
  const HlsVariant* best = nullptr;
  for (const HlsVariant& variant : master.variants) {
    // Only a strictly greater bandwidth wins, so the first of equal sound-only variants is kept.
    if (AudioOnly(variant) && (best == nullptr || variant.bandwidth > best->bandwidth)) best = &variant;
  }
  return best;
}

StreamTrack TrackOf(const HlsVariant& variant, TrackRole role) {
  StreamTrack track;
  track.role = role;
  track.source = variant.address;
  track.codecs = variant.codecs;
  track.width = variant.width;
  track.height = variant.height;
  track.bandwidth = variant.bandwidth;
  return track;
}

StreamTrack TrackOf(const HlsRendition& rendition) {
  StreamTrack track;
  track.role = TrackRole::kAudio;
  track.source = rendition.address;
  return track;
}

}  // namespace

HlsMaster ReadHlsMaster(std::string_view text, std::string_view address) {
  HlsMaster master;
  const std::optional<std::vector<std::string_view>> lines = HlsLines(text);
  // Text that is not a playlist returns with valid false and empty lists.
  if (!lines) return master;
  master.valid = true;
  // A STREAM-INF tag waits in `pending` until its address line; a second such tag before any
  // address overwrites it.
  bool variantPending = false;
  HlsVariant pending;
  std::size_t bytes = 0;  // what the variants and renditions kept take
  for (const std::string_view line : *lines) {
    if (IsHlsTag(line, "#EXT-X-STREAM-INF")) {
      const HlsAttributes attributes(line);
      pending = HlsVariant{};
      pending.bandwidth = Number(attributes.Get("BANDWIDTH"));
      if (pending.bandwidth == 0) pending.bandwidth = Number(attributes.Get("AVERAGE-BANDWIDTH"));
      ReadResolution(attributes.Get("RESOLUTION"), pending.width, pending.height);
      pending.codecs = attributes.Get("CODECS");
      pending.audioGroup = attributes.Get("AUDIO");
      variantPending = true;
      master.master = true;
    } else if (IsHlsTag(line, "#EXT-X-MEDIA")) {
      const HlsAttributes attributes(line);
      // Subtitle, video and other media groups are ignored.
      if (attributes.Get("TYPE") != "AUDIO") continue;
      HlsRendition rendition;
      rendition.group = attributes.Get("GROUP-ID");
      rendition.name = attributes.Get("NAME");
      rendition.language = attributes.Get("LANGUAGE");
      const std::string uri = attributes.Get("URI");
      if (!uri.empty()) rendition.address = ResolveAddress(address, uri);
      // An over-long rendition address is dropped; an empty one passes and means the sound is
      // inside the variants.
      if (rendition.address.size() > kLongestStreamAddress) continue;
      rendition.isDefault = attributes.Get("DEFAULT") == "YES";
      rendition.autoSelect = attributes.Get("AUTOSELECT") == "YES";
      bytes += sizeof rendition + rendition.group.size() + rendition.name.size() + rendition.language.size() +
               rendition.address.size();
      master.audio.push_back(std::move(rendition));
    } else if (line.front() != '#' && variantPending) {
      pending.address = ResolveAddress(address, line);
      variantPending = false;
      if (pending.address.size() > kLongestStreamAddress) continue;
      // The estimate counts each struct plus its strings and is checked after every line, so
      // reading stops right after the total crosses kMaxStreamPlanBytes; what was kept so far
      // stays in the result.
      bytes += sizeof pending + pending.address.size() + pending.codecs.size() + pending.audioGroup.size();
      master.variants.push_back(std::move(pending));
    }
    if (bytes > kMaxStreamPlanBytes) {
      master.tooLarge = true;
      break;
    }
  }
  return master;
}

bool IsHlsMaster(std::string_view text) {
  const std::optional<std::vector<std::string_view>> lines = HlsLines(text);
  if (!lines) return false;
  for (const std::string_view line : *lines) {
    if (IsHlsTag(line, "#EXT-X-STREAM-INF")) return true;
  }
  return false;
}

std::vector<StreamTrack> ChooseHlsTracks(const HlsMaster& master, StreamQuality quality) {
  const HlsVariant* picture = BestPicture(master, quality);
  // The sound follows the chosen picture's audio group, not the best rendition of the whole
  // master.
  const HlsRendition* sound = picture != nullptr ? SoundOfGroup(master, picture->audioGroup) : nullptr;
  // For kAudio the order is: the picture's separate rendition, then the best sound-only variant,
  // then the whole picture as both.
  if (quality == StreamQuality::kAudio) {
    if (sound != nullptr) return {TrackOf(*sound)};
    if (const HlsVariant* soundOnly = BestSoundOnly(master)) return {TrackOf(*soundOnly, TrackRole::kAudio)};
    if (picture != nullptr) return {TrackOf(*picture, TrackRole::kBoth)};
    return {};
  }
  if (picture == nullptr) {
    const HlsVariant* soundOnly = BestSoundOnly(master);
    if (soundOnly == nullptr) return {};
    return {TrackOf(*soundOnly, TrackRole::kAudio)};
  }
  // With no separate rendition the variant carries picture and sound together.
  if (sound == nullptr) return {TrackOf(*picture, TrackRole::kBoth)};
  StreamTrack soundTrack = TrackOf(*sound);
  // Without CODECS the variant may hold its sound already: the rendition is
  // then only a second copy of it.
  soundTrack.soundIfMissing = picture->codecs.empty();
  return {TrackOf(*picture, TrackRole::kVideo), soundTrack};
}

const HlsRendition* SoundOfGroup(const HlsMaster& master, std::string_view group) {
  if (group.empty()) return nullptr;
  const HlsRendition* chosen = nullptr;
  int chosenRank = 0;
  for (const HlsRendition& rendition : master.audio) {
    if (rendition.group != group) continue;
    // Lower rank is better: DEFAULT 0, AUTOSELECT 1, else 2; only a strictly lower rank replaces,
    // so ties keep the earliest.
    const int rank = rendition.isDefault ? 0 : rendition.autoSelect ? 1 : 2;
    if (chosen == nullptr || rank < chosenRank) {
      chosen = &rendition;
      chosenRank = rank;
    }
  }
  // The preferred rendition is returned only if it has an address; an address-less default is not
  // passed over for another rendition of the group.
  return chosen != nullptr && !chosen->address.empty() ? chosen : nullptr;
}
