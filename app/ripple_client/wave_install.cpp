#include "app/ripple_client/wave_install.h"

#include <dlfcn.h>
#include <elf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ripple/wave_api.h"

namespace {

constexpr const char* kEntryPoints[] = {"E_WaveInit", "E_WaveDropStone", "E_AutoEffects", "E_WaveFree"};

// True when `file` is a 64-bit little-endian ELF shared object whose program
// headers, loaded segments and section headers all lie inside it. (The
// loader itself refuses one made for another machine.)
bool IsWholeSharedObject(const Bytes& file) {
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return false;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(Elf64_Phdr)) {
    return false;
  }
  const auto inside = [&file](std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
    return offset <= file.size() && count <= (file.size() - offset) / (size == 0 ? 1 : size);
  };
  if (!inside(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr))) return false;
  if (!inside(header.e_shoff, header.e_shnum, header.e_shentsize)) return false;
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, file.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD && !inside(segment.p_offset, segment.p_filesz, 1)) return false;
  }
  return true;
}

}  // namespace

Path WaveLibraryPath() { return SystemDirectory() + kWaveLibraryFileName; }

bool LoadsAsWaveLibrary(const Path& path) {
  // The loader maps a file cut short beyond its end and dies touching it:
  // only a whole file is handed to it.
  if (!IsWholeSharedObject(ReadWholeFile(path))) return false;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool complete = true;
  for (const char* name : kEntryPoints) complete = complete && dlsym(library, name) != nullptr;
  dlclose(library);
  return complete;
}

WaveInstall InstallWaveLibrary(const Path& path, std::span<const std::uint8_t> bytes) {
  const bool present = FileExists(path);
  if (present && LoadsAsWaveLibrary(path)) return WaveInstall::kKept;

  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::span<const std::string_view> parts(&content, 1);
  if (!present) {
    // Naming never replaces: a start that got there first keeps its file.
    const int named = WriteFileBeside(path, parts, false);
    if (named == 0) return WaveInstall::kWritten;
    return named == -EEXIST ? WaveInstall::kKept : WaveInstall::kFailed;
  }
  if (WriteFileBeside(path, parts, true) != 0) return WaveInstall::kFailed;
  std::fprintf(stderr, "polvane: %s did not load as the ripple library; replaced it with the program's own\n",
               path.c_str());
  return WaveInstall::kReplaced;
}
