// The results list written out for other programs: plain addresses, an aria2
// input file, an M3U playlist, an ffmpeg concat list, a POSIX sh script of
// curl commands and a bash script of ffmpeg commands. Every export is UTF-8
// text; quoting follows the reading program's own rules exactly.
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
  bool stream = false;               // the address is an HLS playlist or DASH manifest
  std::string group = {};            // rows of one group are one video's picture and sound
};

enum class ExportFormat { kUrls, kAria2, kM3u, kFfmpegConcat, kCurlScript, kFfmpegScript };

// The format for a name: "urls", "aria2", "m3u", "ffconcat" (or "concat"),
// "curl", "ffmpeg"; empty for any other name.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);

// The usual file-name extension of an export: ".txt", ".aria2", ".m3u8",
// ".ffconcat", ".sh", ".sh".
std::string_view ExportExtension(ExportFormat format);

// An address as the exports write it: every byte at or below the space, DEL
// and every byte of 0x80 or more percent-encoded (%XX, capitals), so that the
// reading program sends the same bytes the download queue sends.
std::string SendableAddress(std::string_view address);

// The rows of one analysis for the exports: titles and header values from
// GBK to UTF-8, the header lines split, the names made by PartFileName (row
// number as the part number; a stream's name ends in ".mp4", the container
// its segments are copied into), stream and group as the rows say.
std::vector<ExportRow> ExportRows(const std::vector<AddressRow>& rows);

// The ffmpeg command that reads an ffmpeg concat list saved as LIST into
// OUT; its protocols are those its rows need (http and https, TLS, TCP, and
// the decryption of an encrypted stream). The list names it in a comment.
inline constexpr std::string_view kConcatListCommand =
    "ffmpeg -f concat -safe 0 -protocol_whitelist file,http,https,tcp,tls,crypto -i LIST -c copy OUT";

// The whole export of `rows` in `format`. The aria2 list leaves stream rows
// out (aria2 cannot fetch a stream; see LeftOut). The ffmpeg script has one
// command a video: the rows of one group are the inputs of one command.
std::string ExportText(const std::vector<ExportRow>& rows, ExportFormat format);

// The positions (from 0) of the rows that the export in `format` leaves out.
std::vector<std::size_t> LeftOut(const std::vector<ExportRow>& rows, ExportFormat format);

// One curl command line for a row: `curl -fL --globoff` with a -H for every
// header, -o NAME and --url ADDRESS, each argument single-quoted for sh.
std::string CurlCommand(const ExportRow& row);

// `text` single-quoted for a POSIX shell: 'text' with each ' written '\''.
std::string ShellQuote(std::string_view text);

// The ffmpeg command that copies the video of `inputs` (one row, or the rows
// of one group: picture and sound) into `output` without re-encoding:
// `ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -headers $'...' -i
// ADDRESS ... -c copy OUTPUT`, each row's header lines given to its own input,
// every input's streams mapped. For bash (and other shells that read
// $'...'); nothing for no inputs.
std::string FfmpegCommand(const std::vector<ExportRow>& inputs, std::string_view output);

// The rows of `rows` that make one video with the row at `index`: the rows of
// its group in order, or that row alone; nothing for an index out of range.
std::vector<ExportRow> VideoOfRow(const std::vector<ExportRow>& rows, std::size_t index);

// The name an ffmpeg command of `inputs` writes: the first row's name, ending
// in ".mp4" when the rows are a stream or a group.
std::string FfmpegOutputName(const std::vector<ExportRow>& inputs);
