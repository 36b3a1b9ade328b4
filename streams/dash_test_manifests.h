// Manifests shared by the DASH tests.
#pragma once

// Two periods; picture by a template at the set level, sound by a timeline,
// subtitles (skipped), BaseURLs at every level.
inline constexpr const char* kTwoPeriodManifest = R"(<?xml version="1.0" encoding="utf-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT20S" minBufferTime="PT2S">
  <BaseURL>media/</BaseURL>
  <Period id="ad" duration="PT8S">
    <BaseURL>ad/</BaseURL>
    <AdaptationSet contentType="video" mimeType="video/mp4" codecs="avc1.64001f">
      <SegmentTemplate timescale="1000" duration="4000" startNumber="1"
                       initialization="$RepresentationID$/init.mp4" media="$RepresentationID$/$Number%05d$.m4s"/>
      <Representation id="v480" bandwidth="800000" width="854" height="480"/>
      <Representation id="v720" bandwidth="2500000" width="1280" height="720">
        <BaseURL>high/</BaseURL>
      </Representation>
    </AdaptationSet>
    <AdaptationSet contentType="audio" mimeType="audio/mp4" codecs="mp4a.40.2" lang="en">
      <SegmentTemplate timescale="48000" initialization="a-init.mp4" media="a-$Time$.m4s">
        <SegmentTimeline><S t="0" d="192000" r="1"/></SegmentTimeline>
      </SegmentTemplate>
      <Representation id="a128" bandwidth="128000"/>
    </AdaptationSet>
    <AdaptationSet contentType="text" mimeType="text/vtt">
      <Representation id="subs" bandwidth="100"><BaseURL>subs.vtt</BaseURL></Representation>
    </AdaptationSet>
  </Period>
  <Period id="show">
    <AdaptationSet mimeType="video/mp4" codecs="avc1.64001f">
      <SegmentTemplate timescale="1" duration="6" startNumber="10" initialization="$RepresentationID$-i.mp4"
                       media="$RepresentationID$-$Number$.m4s"/>
      <Representation id="v720" bandwidth="2500000" width="1280" height="720"/>
      <Representation id="v1080" bandwidth="5000000" width="1920" height="1080"/>
    </AdaptationSet>
    <AdaptationSet mimeType="audio/mp4" codecs="mp4a.40.2">
      <SegmentTemplate timescale="1" duration="6" initialization="$RepresentationID$-i.mp4"
                       media="$RepresentationID$-$Number$.m4s"/>
      <Representation id="a96" bandwidth="96000"/>
    </AdaptationSet>
  </Period>
</MPD>
)";

// One file per representation (SegmentBase), the way ffmpeg's single-file
// DASH and many sites write it, plus a SegmentList representation.
inline constexpr const char* kFileManifest = R"(<MPD type="static" mediaPresentationDuration="PT12.5S">
  <Period>
    <AdaptationSet mimeType="video/mp4">
      <Representation id="1" bandwidth="900000" codecs="avc1.4d401f" width="640" height="360">
        <BaseURL>video-360.mp4</BaseURL>
        <SegmentBase indexRange="800-900"><Initialization range="0-799"/></SegmentBase>
      </Representation>
      <Representation id="listed" bandwidth="500000" codecs="avc1.4d401f" width="426" height="240">
        <SegmentList timescale="10" duration="40">
          <Initialization sourceURL="list.mp4" range="0-99"/>
          <SegmentURL media="list.mp4" mediaRange="100-199"/>
          <SegmentURL media="list.mp4" mediaRange="200-349"/>
          <SegmentURL media="other.m4s"/>
        </SegmentList>
      </Representation>
    </AdaptationSet>
    <AdaptationSet mimeType="audio/mp4">
      <Representation id="2" bandwidth="64000" codecs="mp4a.40.2"><BaseURL>http://cdn/audio.m4a</BaseURL></Representation>
      <Representation id="3" bandwidth="128000" codecs="mp4a.40.2"><BaseURL>audio-128.m4a</BaseURL></Representation>
    </AdaptationSet>
  </Period>
</MPD>
)";
