// The results list written out for other programs: plain addresses, an aria2
// input file, an M3U playlist, an ffmpeg concat list and a POSIX sh script of
// curl commands. Every export is UTF-8 text; quoting follows the reading
// program's own rules exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/address_rows.h"

// One row as the exports see it, every field UTF-8.
struct ExportRow {
  std::string address;               // ready to send: see SendableAddress
  std::vector<std::string> headers;  // "Name: value", no line ends
  std::string name;                  // the file name for the row's download
  std::string title;                 // the row's title
};

enum class ExportFormat { kUrls, kAria2, kM3u, kFfmpegConcat, kCurlScript };

// The format for a name: "urls", "aria2", "m3u", "ffconcat" (or "concat"),
// "curl"; empty for any other name.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);

// The usual file-name extension of an export: ".txt", ".aria2", ".m3u8",
// ".ffconcat", ".sh".
std::string_view ExportExtension(ExportFormat format);

// An address as the exports write it: every byte at or below the space, DEL
// and every byte of 0x80 or more percent-encoded (%XX, capitals), so that the
// reading program sends the same bytes the download queue sends.
std::string SendableAddress(std::string_view address);

// The rows of one analysis for the exports: titles and header values from
// GBK to UTF-8, the header lines split, the names made by PartFileName (row
// number as the part number).
std::vector<ExportRow> ExportRows(const std::vector<AddressRow>& rows);

// The whole export of `rows` in `format`.
std::string ExportText(const std::vector<ExportRow>& rows, ExportFormat format);

// One curl command line for a row: `curl -fL --globoff` with a -H for every
// header, -o NAME and --url ADDRESS, each argument single-quoted for sh.
std::string CurlCommand(const ExportRow& row);

// `text` single-quoted for a POSIX shell: 'text' with each ' written '\''.
std::string ShellQuote(std::string_view text);
