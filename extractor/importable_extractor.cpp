/*
 * Decides whether a program can be run by an importable worker by looking only at its file. The
 * program is resolved on PATH and through links, and at most kHeadBytes + 1 bytes are read. The
 * first line must be "#!" naming a Python interpreter. After that comes either the archive marker
 * right after that line or a short script holding the entry-point import. FindImportable chains
 * ResolvedProgram, PythonInterpreter and these checks in that order.
 */
#include "extractor/importable_extractor.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Enough for a start-up script; a release begins its archive at once.
constexpr std::size_t kHeadBytes = 4096;
// What an installed package's start-up script calls.
constexpr std::string_view kEntryPoint = "from yt_dlp import main";
constexpr std::string_view kZipStart = "PK\x03\x04";

std::string Basename(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Any base name that begins with "python" passes, such as "python3.11".
bool NamesPython(const std::string& program) { return Basename(program).rfind("python", 0) == 0; }

// Splits on spaces and tabs only; runs of separators give no empty words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

}  // namespace

std::vector<std::string> PythonInterpreter(const std::string& firstLine) {
  if (firstLine.rfind("#!", 0) != 0) return {};
  std::string line = firstLine.substr(2);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // The blank after "#!" is skipped by Words: "#! /usr/bin/python3.11 -s" gives
  // {"/usr/bin/python3.11", "-s"}.
  const std::vector<std::string> words = Words(line);
  if (words.empty() || words[0].empty() || words[0][0] != '/') return {};
  // Through env, exactly two words are accepted, env and a Python name; any further word fails.
  if (Basename(words[0]) == "env") {
    // env with options of its own (-S, -i) would change what runs.
    if (words.size() != 2 || !NamesPython(words[1])) return {};
    return words;
  }
  // A direct interpreter may have at most one argument after it.
  if (!NamesPython(words[0]) || words.size() > 2) return {};
  return words;
}

std::string ResolvedProgram(const std::string& program) {
  std::string found;
  // A name holding '/' is taken as given, relative to the working directory when not absolute.
  if (program.find('/') != std::string::npos) {
    found = program;
  } else {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The `<=` lets a trailing empty entry be tried too, and an empty entry means ".". PATH
    // "/bin:" tries "/bin/x", then "./x".
    while (start <= folders.size() && found.empty()) {
      const std::size_t end = std::min(folders.find(':', start), folders.size());
      const std::string candidate = (end > start ? folders.substr(start, end - start) : ".") + "/" + program;
      struct stat status {};
      if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        found = candidate;
      }
      start = end + 1;
    }
  }
  if (found.empty()) return std::string();
  // realpath resolves every link and relative part; when it fails the result is empty, as if not
  // found.
  char* real = ::realpath(found.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string resolved(real);
  std::free(real);
  return resolved;
}

ImportableExtractor FindImportable(const std::string& program) {
  ImportableExtractor result;
  result.release = ResolvedProgram(program);
  if (result.release.empty()) {
    result.why = "it was not found";
    return result;
  }
  std::ifstream file(result.release, std::ios::binary);
  // One byte more than kHeadBytes is read, so that head.size() > kHeadBytes tells a longer file
  // apart below.
  std::string head(kHeadBytes + 1, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  const std::size_t newline = head.find('\n');
  if (head.rfind("#!", 0) != 0 || newline == std::string::npos) {
    result.why = "it is not a script (a compiled program?)";
    return result;
  }
  result.interpreter = PythonInterpreter(head.substr(0, newline));
  if (result.interpreter.empty()) {
    result.why = "it is not run by Python";
    return result;
  }
  const std::string_view rest = std::string_view(head).substr(newline + 1);
  if (rest.substr(0, kZipStart.size()) == kZipStart) {
    result.importable = true;
    return result;
  }
  // The entry-point import counts only in a file of at most kHeadBytes; anything longer is taken
  // as a wrapper even if it contains the import.
  if (head.size() <= kHeadBytes && rest.find(kEntryPoint) != std::string_view::npos) {
    result.importable = true;
    return result;
  }
  result.why = "it is a script of its own, not a release or an installed package's start-up script";
  return result;
}
