// Reads arbitrary files as the ripple picture and its rows.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ripple/bmp_picture.h"

namespace {

// The picture file of this process, rewritten for every input.
const std::string& PicturePath() {
  static const std::string path = "/tmp/polvane-bmp-fuzz-" + std::to_string(::getpid()) + ".bmp";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(PicturePath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const QImage picture = LoadBmpPicture(PicturePath().c_str());
  // The ripple library reads pictures of at most a screen's size.
  if (picture.isNull() || picture.width() > 4096 || picture.height() > 4096) return 0;
  const std::uint32_t stride = 3u * static_cast<std::uint32_t>(picture.width()) + 1;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.height()));
  ReadPictureRows(picture, rows.data(), stride);
  return 0;
}
