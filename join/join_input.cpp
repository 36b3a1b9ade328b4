/*
 * Opens one piece of a join, a byte range of a regular file, and hands it to FFmpeg through read
 * and seek callbacks that treat the range as the whole file. Open checks the file, fixes the
 * window, probes the format against kContainers, opens the demuxer with local files only, reads
 * stream info, then records each stream into a PartLayout. It refuses parts that lack the needed
 * streams or whose index runs past the window. Every early return leaves partly built state to the
 * destructor, which closes the demuxer, the IO context with its buffer, and the descriptor.
 */
#include "join/join_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
}

#include "platform/error_reason.h"
#include "text/code_page.h"

namespace {

// The reading buffer handed to FFmpeg; the part's only large memory besides
// what the demuxer keeps of the streams' start.
constexpr int kReadBuffer = 256 << 10;

// "mov,mp4,m4a,3gp,3g2,mj2" and its kin, the demuxers whose files are joined
// or muxed.
struct Container {
  // Compared exactly with the name of the demuxer that probing picked.
  const char* demuxer;
  const char* muxer;
  // Copied into PartLayout::compareSetup, so setup bytes are compared between parts only for these
  // containers.
  bool setupInHeader;
  bool joined;  // parts of it are joined in their own container
};
// Open scans the whole table, so with two entries of the same demuxer name the later would win;
// entries with joined false are accepted only for InputUse::kMux.
constexpr Container kContainers[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", "mp4", true, true},
    {"flv", "flv", true, true},
    {"mpegts", "mpegts", false, true},
    {"matroska,webm", "matroska", true, true},
    {"aac", "adts", false, false},
    {"mp3", "mp3", false, false},
};

// Reads at most what is left of the window, at the file offset start + at, so FFmpeg never sees
// bytes outside the piece. With size 1000, at 900 and a 262144-byte request, wanted is 100 and the
// next call returns AVERROR_EOF.
int ReadPart(void* opaque, std::uint8_t* buffer, int size) {
  auto* window = static_cast<JoinInput::Window*>(opaque);
  const std::int64_t left = window->size - window->at;
  if (left <= 0) return AVERROR_EOF;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, left));
  while (true) {
    const ssize_t got = ::pread(window->fd, buffer, wanted, static_cast<off_t>(window->start + window->at));
    if (got > 0) {
      window->at += got;
      return static_cast<int>(got);
    }
    if (got == 0) return AVERROR_EOF;
    // A read interrupted by a signal is retried; any other error goes back to FFmpeg as its
    // negative error code.
    if (errno != EINTR) return AVERROR(errno);
  }
}

// Positions are relative to the window; seeking past its end is allowed and the next read then
// reports end of file. With size 1000, SEEK_END and offset -10 gives 990; a result below 0 is
// refused.
std::int64_t SeekPart(void* opaque, std::int64_t offset, int whence) {
  auto* window = static_cast<JoinInput::Window*>(opaque);
  // AVSEEK_FORCE is only a hint, so it is dropped before the mode is compared.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return window->size;
  std::int64_t at = offset;
  if (whence == SEEK_CUR) at += window->at;
  if (whence == SEEK_END) at += window->size;
  if (at < 0) return AVERROR(EINVAL);
  window->at = at;
  return at;
}

// FFmpeg polls this during blocking work; a nonzero return makes the pending call fail with
// AVERROR_EXIT.
int Interrupted(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

JoinResult Refused(const Path& path, const std::string& reasonUtf8) {
  return JoinResult{JoinStatus::kRefused, path, Utf8ToAnsi(reasonUtf8)};
}

JoinResult Unreadable(const Path& path, int error) { return JoinResult{JoinStatus::kUnreadable, path, ErrorReason(error)}; }

// The failure an FFmpeg error code stands for while reading `path`.
JoinResult ReadFailure(const Path& path, int code, const std::atomic<bool>& cancel) {
  // Cancelling wins over any other cause and carries no path or message.
  if (code == AVERROR_EXIT || cancel.load()) return JoinResult{JoinStatus::kCancelled, Path(), Text()};
  // FFmpeg's own codes are negative tags, far beyond any errno.
  if (code < 0 && -code < 4096) return Unreadable(path, -code);
  return Refused(path, "文件不完整或已损坏");
}

MediaKind KindOf(AVMediaType type) {
  if (type == AVMEDIA_TYPE_VIDEO) return MediaKind::kVideo;
  if (type == AVMEDIA_TYPE_AUDIO) return MediaKind::kAudio;
  return MediaKind::kOther;
}

// True when the part's index names bytes beyond its end, as in a download
// that stopped early.
bool IndexPassesEnd(const AVFormatContext& format, std::int64_t size) {
  for (unsigned s = 0; s < format.nb_streams; ++s) {
    AVStream* stream = format.streams[s];
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
      // Index positions are relative to the window, as the reads are. With a window size of 1000,
      // an entry at 900 of size 200 ends at 1100 and marks the part as cut short.
      if (entry != nullptr && entry->pos + entry->size > size) return true;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<JoinInput> JoinInput::Open(const JoinPiece& piece, InputUse use, const std::atomic<bool>& cancel,
                                           JoinResult& failure) {
  const Path& path = piece.path;
  // The input lives on the heap and cannot be copied, so the address of window_ given to the IO
  // context stays valid for the input's whole life.
  std::unique_ptr<JoinInput> input(new JoinInput());
  input->path_ = path;
  // Not blocking, so that a pipe with no writer cannot hold the join.
  Window& window = input->window_;
  window.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (window.fd < 0) {
    // Returning null here and below leaves the descriptor and whatever else was made to
    // ~JoinInput.
    failure = Unreadable(path, errno);
    return nullptr;
  }
  struct stat status;
  if (::fstat(window.fd, &status) != 0) {
    failure = Unreadable(path, errno);
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    failure = Unreadable(path, EISDIR);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    failure = JoinResult{JoinStatus::kUnreadable, path, Utf8ToGbk("这不是一个普通文件")};
    return nullptr;
  }
  ::fcntl(window.fd, F_SETFL, ::fcntl(window.fd, F_GETFL) & ~O_NONBLOCK);
  // From here on reads block again; the non-blocking flag was needed only for the open itself.
  const auto fileSize = static_cast<std::int64_t>(status.st_size);
  // An offset past the end is clamped: offset 5000 in a 3000-byte file gives start 3000 and size
  // 0, which is refused as empty.
  window.start = std::clamp<std::int64_t>(piece.offset, 0, fileSize);
  // A negative length means up to the end of the file; a longer one is cut at the end.
  window.size = piece.length < 0 ? fileSize - window.start : std::min(piece.length, fileSize - window.start);
  if (window.size == 0) {
    failure = Refused(path, "文件是空的");
    return nullptr;
  }

  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBuffer));
  if (buffer == nullptr) {
    failure = Unreadable(path, ENOMEM);
    return nullptr;
  }
  // Read-only IO with no write callback; the opaque pointer is the window that ReadPart and
  // SeekPart move.
  input->io_ = avio_alloc_context(buffer, kReadBuffer, 0, &window, ReadPart, nullptr, SeekPart);
  if (input->io_ == nullptr) {
    av_free(buffer);
    failure = Unreadable(path, ENOMEM);
    return nullptr;
  }

  const AVInputFormat* demuxer = nullptr;
  // Probing reads through ReadPart, so a raised cancel flag can stop it; an unknown format is
  // refused rather than treated as unreadable.
  int code = av_probe_input_buffer2(input->io_, &demuxer, nullptr, nullptr, 0, 0);
  if (code < 0 || demuxer == nullptr) {
    failure = code == AVERROR_EXIT || cancel.load() ? JoinResult{JoinStatus::kCancelled, Path(), Text()}
                                                     : Refused(path, "不是视频文件（无法识别它的格式）");
    return nullptr;
  }
  const Container* container = nullptr;
  for (const Container& known : kContainers) {
    // Matching a demuxer with joined false is allowed only when the part will be muxed as a track.
    if (std::strcmp(known.demuxer, demuxer->name) == 0 && (known.joined || use == InputUse::kMux)) container = &known;
  }
  if (container == nullptr) {
    failure = Refused(path, std::string("不是可以按格式合并的视频（它的格式是 ") + demuxer->name + "）");
    return nullptr;
  }

  input->format_ = avformat_alloc_context();
  if (input->format_ == nullptr) {
    failure = Unreadable(path, ENOMEM);
    return nullptr;
  }
  input->format_->pb = input->io_;
  // With this flag avformat_close_input leaves pb alone, and the destructor frees the IO context
  // and its buffer itself.
  input->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The opaque pointer must be non-const; Interrupted only loads the flag.
  input->format_->interrupt_callback = AVIOInterruptCB{Interrupted, const_cast<std::atomic<bool>*>(&cancel)};
  // Whatever a part names inside itself (another file, an address) is read
  // only from local files, never from the network or another protocol.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  code = avformat_open_input(&input->format_, nullptr, demuxer, &options);
  av_dict_free(&options);
  if (code < 0) {
    // avformat_open_input has freed the context already.
    input->format_ = nullptr;
    failure = ReadFailure(path, code, cancel);
    return nullptr;
  }
  // Failures here keep the context, which the destructor closes.
  code = avformat_find_stream_info(input->format_, nullptr);
  if (code < 0) {
    failure = ReadFailure(path, code, cancel);
    return nullptr;
  }

  input->muxer_ = container->muxer;
  PartLayout& layout = input->layout_;
  layout.container = container->muxer;
  layout.compareSetup = container->setupInHeader;
  bool hasVideo = false;
  bool hasSound = false;
  for (unsigned s = 0; s < input->format_->nb_streams; ++s) {
    const AVStream* stream = input->format_->streams[s];
    const AVCodecParameters* codec = stream->codecpar;
    StreamLayout streamLayout;
    streamLayout.kind = KindOf(codec->codec_type);
    streamLayout.codec = avcodec_get_name(codec->codec_id);
    if (streamLayout.kind == MediaKind::kVideo) {
      streamLayout.width = codec->width;
      streamLayout.height = codec->height;
      // A video stream that is only an attached picture, such as cover art, does not count as
      // video.
      if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) hasVideo = true;
    } else if (streamLayout.kind == MediaKind::kAudio) {
      hasSound = true;
      streamLayout.sampleRate = codec->sample_rate;
      streamLayout.channels = codec->ch_layout.nb_channels;
    }
    // Setup bytes are kept for every stream, even where compareSetup is false and they will not be
    // compared.
    if (codec->extradata != nullptr) {
      streamLayout.extradata.assign(reinterpret_cast<const char*>(codec->extradata),
                                    static_cast<std::size_t>(codec->extradata_size));
    }
    layout.streams.push_back(std::move(streamLayout));
  }
  // A joined part must have real video, while a muxed piece may be sound alone; neither may lack
  // both.
  if (!hasVideo && use == InputUse::kJoin) {
    failure = Refused(path, "文件中没有视频");
    return nullptr;
  }
  if (!hasVideo && !hasSound) {
    failure = Refused(path, "文件中没有视频或声音");
    return nullptr;
  }
  if (IndexPassesEnd(*input->format_, window.size)) {
    failure = Refused(path, "文件不完整，可能没有下载完");
    return nullptr;
  }
  return input;
}

JoinInput::~JoinInput() {
  // The demuxer is closed before the IO context is freed because it still refers to it.
  if (format_ != nullptr) avformat_close_input(&format_);
  if (io_ != nullptr) {
    // The buffer is freed through io_->buffer, not the pointer from Open, since FFmpeg may have
    // replaced it.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (window_.fd >= 0) ::close(window_.fd);
}

std::int64_t JoinInput::position() const {
  if (io_ == nullptr) return 0;
  // avio_tell counts what FFmpeg has consumed, buffered data included; the clamp keeps the result
  // within 0 and the piece's size.
  return std::clamp<std::int64_t>(avio_tell(io_), 0, window_.size);
}
