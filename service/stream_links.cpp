/*
 * Turns the media items an extractor chose into answer links. What an item becomes depends on its
 * protocol: HLS gives a link per chosen master track or the media playlist itself, DASH gives one
 * manifest link, fragments give a link each, and anything else gives one direct link. LinkMaker
 * holds the playlist source, the time-left callback and the quality choice, and fetches playlists
 * and manifests through them. MakeVideoLinks runs it over the items in order and stops at the
 * first failure, keeping its reason but clearing all links. When the result has both a video-only
 * and an audio-only link, every link that is not combined gets the same group.
 */
#include "service/stream_links.h"

#include <algorithm>
#include <optional>

#include "streams/dash_manifest.h"
#include "streams/dash_plan.h"
#include "streams/hls_master.h"
#include "streams/hls_media.h"
#include "service/link_note_words.h"

namespace {

// Holds references to the caller's playlist source and callback, so it must not outlive
// MakeVideoLinks' call.
class LinkMaker {
 public:
  LinkMaker(PlaylistSource& playlists, const std::function<int()>& secondsLeft, StreamQuality quality)
      : playlists_(playlists), secondsLeft_(secondsLeft), quality_(quality) {}

  // Adds the links of `item` to `out`; false with out.reason set when it cannot.
  bool Add(const MediaItem& item, bool alone, VideoLinks& out) {
    // Any protocol starting with "m3u8" goes to HLS. DASH is checked next, then fragments;
    // otherwise the item becomes a single direct link.
    if (item.protocol.starts_with("m3u8")) return AddHls(item, alone, out);
    if (item.protocol.starts_with("http_dash_segments")) return AddDash(item, out);
    if (!item.fragments.empty()) {
      // Each fragment is only part of the file, so one shared note leaves out the size, and the
      // links carry no stream.
      const std::string note = ContentWords(FactsOf(item, RoleOf(item), false));
      for (const std::string& fragment : item.fragments) out.links.push_back({fragment, item.headers, {}, note});
      return true;
    }
    out.links.push_back({item.url, item.headers, LinkStream{std::nullopt, "", RoleOf(item), ""},
                         ContentWords(FactsOf(item, RoleOf(item), true))});
    return true;
  }

 private:
  static TrackRole RoleOf(const MediaItem& item) {
    // The value "none" marks a missing track. For example, vcodec "none" with acodec "mp4a" gives
    // kAudio. Both "none", both named or either empty gives kBoth.
    if (item.vcodec == "none" && item.acodec != "none") return TrackRole::kAudio;
    if (item.acodec == "none" && item.vcodec != "none") return TrackRole::kVideo;
    return TrackRole::kBoth;
  }

  // What the format says of its content as `role`; its size only when the
  // link is the whole file (`wholeFile`).
  static ContentFacts FactsOf(const MediaItem& item, TrackRole role, bool wholeFile) {
    ContentFacts facts;
    facts.role = role;
    // A codec of "none" still counts as known; only an empty field makes the role unknown.
    facts.roleKnown = !item.vcodec.empty() && !item.acodec.empty();
    facts.height = item.height;
    if (wholeFile) {
      facts.bytes = item.fileSize;
      facts.bytesGuessed = item.sizeGuessed;
    }
    return facts;
  }

  static bool Fail(VideoLinks& out, std::string reason, std::string detail) {
    out.ok = false;
    out.reason = std::move(reason);
    out.detail = std::move(detail);
    return false;
  }

  static bool Protected(VideoLinks& out, const std::string& scheme) {
    return Fail(out, "视频受加密保护（" + scheme + "），无法下载", "");
  }

  std::optional<std::string> Fetch(const MediaItem& item, const std::string& address) {
    // The fetch always gets at least 1 second, even when the time budget is used up or negative.
    return playlists_.Fetch(address, item.headers, std::max(1, secondsLeft_()));
  }

  bool AddHls(const MediaItem& item, bool alone, VideoLinks& out) {
    const std::optional<std::string> text = Fetch(item, item.url);
    // A master playlist gives a link for each track chosen at the set quality. When no track is
    // chosen, the item fails.
    if (text && IsHlsMaster(*text)) {
      const std::vector<StreamTrack> tracks = ChooseHlsTracks(ReadHlsMaster(*text, item.url), quality_);
      if (tracks.empty()) return Fail(out, "HLS 播放列表里没有视频", item.url);
      for (const StreamTrack& track : tracks) {
        ContentFacts facts{track.role, !track.codecs.empty(), track.height};
        out.links.push_back(
            {track.source, item.headers, LinkStream{StreamKind::kHls, "", track.role, ""}, ContentWords(facts)});
      }
      return true;
    }
    StreamPlan plan;
    // A failed fetch keeps kUnreadable and lands in the default case, as does any status not
    // listed.
    plan.status = StreamStatus::kUnreadable;
    if (text) plan = ReadHlsMedia(*text, item.url);
    switch (plan.status) {
      case StreamStatus::kReady:
        break;
      case StreamStatus::kProtected:
        return Protected(out, plan.detail);
      case StreamStatus::kEmpty:
        return Fail(out, "HLS 播放列表里没有分段", item.url);
      default:
        return Fail(out, "无法读取 HLS 播放列表", item.url);
    }
    TrackRole role = RoleOf(item);
    // Only a lone item that is not already audio-only looks for separate sound. When sound is
    // found, the variant is marked video-only and the sound link is added after it.
    const std::optional<std::string> sound = alone && role != TrackRole::kAudio ? SoundApart(item) : std::nullopt;
    if (sound) role = TrackRole::kVideo;
    out.links.push_back(
        {item.url, item.headers, LinkStream{StreamKind::kHls, "", role, ""}, ContentWords(FactsOf(item, role, false))});
    if (sound) {
      out.links.push_back({*sound, item.headers, LinkStream{StreamKind::kHls, "", TrackRole::kAudio, ""},
                           ContentWords({TrackRole::kAudio, true})});
    }
    return true;
  }

  // The sound rendition the master playlist of `item` gives apart from its
  // variant, when the extractor chose the variant alone.
  std::optional<std::string> SoundApart(const MediaItem& item) {
    // There is no master playlist to consult when the manifest address is empty or is the item's
    // own URL.
    if (item.manifestUrl.empty() || item.manifestUrl == item.url) return std::nullopt;
    const std::optional<std::string> text = Fetch(item, item.manifestUrl);
    if (!text || !IsHlsMaster(*text)) return std::nullopt;
    const HlsMaster master = ReadHlsMaster(*text, item.manifestUrl);
    // The first variant matching the item's URL decides the result. Sound whose address is the
    // item itself does not count.
    for (const HlsVariant& variant : master.variants) {
      if (variant.address != item.url) continue;
      const HlsRendition* sound = SoundOfGroup(master, variant.audioGroup);
      if (sound != nullptr && sound->address != item.url) return sound->address;
      return std::nullopt;
    }
    return std::nullopt;
  }

  // The representation the extractor's format id names: the id itself, or
  // "PREFIX-ID" (the longest such id wins).
  static std::optional<StreamTrack> Named(const DashManifest& manifest, const std::string& formatId, TrackRole role) {
    std::string best;
    for (const DashPeriod& period : manifest.periods) {
      for (const DashRepresentation& representation : period.representations) {
        const std::string& id = representation.id;
        // For example, formatId "dash-video-1" names both "1" and "video-1", and the longer
        // "video-1" wins. An id that follows '_' instead of '-' does not match. Among ids of equal
        // length the first one found stays.
        const bool named = !id.empty() && (formatId == id || (formatId.size() > id.size() && formatId.ends_with(id) &&
                                                              formatId[formatId.size() - id.size() - 1] == '-'));
        if (named && id.size() > best.size()) best = id;
      }
    }
    if (best.empty()) return std::nullopt;
    return FindDashTrack(manifest, best, role);
  }

  bool AddDash(const MediaItem& item, VideoLinks& out) {
    // The manifest address is preferred over the item URL, and the chosen address is also the link
    // handed out.
    const std::string address = item.manifestUrl.empty() ? item.url : item.manifestUrl;
    const std::optional<std::string> text = Fetch(item, address);
    if (!text) return Fail(out, "无法读取 DASH 清单", address);
    const DashManifest manifest = ReadDashManifest(*text, address);
    // A fetch failure and any status other than kReady give the same reason.
    if (manifest.status != StreamStatus::kReady) return Fail(out, "无法读取 DASH 清单", address);
    LinkStream stream{StreamKind::kDash, "", RoleOf(item), ""};
    ContentFacts facts = FactsOf(item, stream.role, true);
    if (const std::optional<StreamTrack> track = Named(manifest, item.formatId, RoleOf(item))) {
      // The named track is planned alone, only to learn whether it is protected.
      const StreamPlan plan = PlanDash(manifest, {*track});
      if (plan.status == StreamStatus::kProtected) return Protected(out, plan.detail);
      if (StreamValueAllowed(track->id)) stream.track = track->id;
      // A combined role narrows to the role of the named track, and a missing height is filled in
      // from the manifest.
      if (stream.role == TrackRole::kBoth) stream.role = track->role;
      if (facts.height == 0) facts.height = track->height;
    }
    // Set after the narrowing so the note describes the same role as the stream.
    facts.role = stream.role;
    out.links.push_back({address, item.headers, stream, ContentWords(facts)});
    return true;
  }

  PlaylistSource& playlists_;
  const std::function<int()>& secondsLeft_;
  StreamQuality quality_;
};

}  // namespace

VideoLinks MakeVideoLinks(const std::vector<MediaItem>& items, StreamQuality quality, std::string_view group,
                          PlaylistSource& playlists, const std::function<int()>& secondsLeft) {
  VideoLinks out;
  LinkMaker maker(playlists, secondsLeft, quality);
  for (const MediaItem& item : items) {
    // An item counts as alone only when it is the only one, so sound is looked up separately only
    // then.
    if (!maker.Add(item, items.size() == 1, out)) {
      // Fail has already set ok, reason and detail; only the links made so far are dropped.
      out.links.clear();
      return out;
    }
  }
  const auto has = [&](TrackRole role) {
    return std::any_of(out.links.begin(), out.links.end(),
                       [&](const AnswerLink& link) { return link.stream.role == role; });
  };
  // For example, an HLS variant plus its separate sound gives kVideo and kAudio, so both get the
  // group. kBoth links keep an empty group.
  if (has(TrackRole::kVideo) && has(TrackRole::kAudio)) {
    for (AnswerLink& link : out.links) {
      if (link.stream.role != TrackRole::kBoth) link.stream.group = std::string(group);
    }
  }
  return out;
}
