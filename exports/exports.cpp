/*
 * Turns analysis rows into text for other programs. ExportRows first converts each AddressRow into
 * an ExportRow, with the title and headers in UTF-8, a percent-encoded address, a file name, a
 * stream flag and a group. Every writer works only on those ExportRows. ExportText lays them out
 * per format, while CurlCommand and FfmpegCommand build single commands; VideoOfRow gathers a
 * group's rows and FfmpegOutputName names the result. ShellQuote, AnsiCQuote and OneLine keep each
 * reading program's quoting and line rules.
 */
#include "exports/exports.h"

#include "analysis/link_headers.h"
#include "queue/file_names.h"
#include "text/ascii.h"
#include "text/code_page.h"
#include "text/percent_encoding.h"

namespace {

// The value of a "Name: value" line.
std::string_view ValueOf(std::string_view line) {
  // Without a colon, find gives npos and npos + 1 wraps to 0, so the whole line is the value. Only
  // spaces are stripped after the colon: "Referer:  x" gives "x".
  std::string_view value = line.substr(line.find(':') + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

// `text` in the single quotes of an ffmpeg concat list: every ' written '\''.
std::string ConcatQuote(std::string_view text) { return ShellQuote(text); }

// `text` in bash's $'...' quotes: a backslash and a ' escaped, a carriage
// return and a line feed as \r and \n, another control byte as \xHH.
std::string AnsiCQuote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "$'";
  for (char c : text) {
    // Unsigned so the range tests and the nibble shifts work on the raw byte. For example, 0x1B
    // becomes \x1b: the high nibble is 1 and the low nibble 11 gives b.
    const auto byte = static_cast<unsigned char>(c);
    // A backslash or quote gets a backslash in front, so it's becomes $'it\'s'.
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// No line break may reach a line-oriented export.
std::string OneLine(std::string_view text) {
  std::string line;
  // Each CR or LF becomes its own space, so "a\r\nb" turns into "a  b".
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line;
}

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
  if (name == "urls") return ExportFormat::kUrls;
  if (name == "aria2") return ExportFormat::kAria2;
  if (name == "m3u") return ExportFormat::kM3u;
  // "concat" is a second name for the same format.
  if (name == "ffconcat" || name == "concat") return ExportFormat::kFfmpegConcat;
  if (name == "curl") return ExportFormat::kCurlScript;
  if (name == "ffmpeg") return ExportFormat::kFfmpegScript;
  return std::nullopt;
}

std::string_view ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::kUrls: return ".txt";
    case ExportFormat::kAria2: return ".aria2";
    case ExportFormat::kM3u: return ".m3u8";
    case ExportFormat::kFfmpegConcat: return ".ffconcat";
    case ExportFormat::kCurlScript: return ".sh";
    case ExportFormat::kFfmpegScript: return ".sh";
  }
  // Reached only for a value outside the enumerators.
  return ".txt";
}

std::string SendableAddress(std::string_view address) {
  // The predicate names the bytes to keep: 0x21 to 0x7E stay as they are, so "a b" becomes
  // "a%20b".
  return PercentEncode(address, [](unsigned char byte) { return byte > 0x20 && byte < 0x7F; });
}

std::vector<ExportRow> ExportRows(const std::vector<AddressRow>& rows) {
  std::vector<ExportRow> exported;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRow& row = rows[i];
    ExportRow out;
    out.address = SendableAddress(row.address);
    // Each header line is rebuilt as text, converted from GBK to UTF-8 and flattened to one line.
    for (const HeaderField& field : SplitHeaderLines(row.headers)) {
      out.headers.push_back(OneLine(GbkToUtf8(HeaderLineText(field))));
    }
    out.stream = row.stream.kind.has_value();
    out.group = row.stream.group;
    // Part numbers count from 1. A stream passes an empty address, so its name cannot take an
    // extension from the playlist address.
    out.name = PartFileName(row.title, static_cast<int>(i) + 1, out.stream ? std::string_view() : row.address);
    out.title = GbkToUtf8(row.title);
    exported.push_back(std::move(out));
  }
  return exported;
}

// For example, it's becomes 'it'\''s': the quote closes, an escaped quote follows, and the quote
// reopens.
std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string CurlCommand(const ExportRow& row) {
  // Only web addresses, also after a redirect: never a local file or another
  // service of the machine the script runs on.
  std::string command = "curl -fL --globoff --proto =http,https --proto-redir =http,https";
  for (const std::string& header : row.headers) command += " -H " + ShellQuote(header);
  // --url marks the address explicitly, so an address starting with a dash is never read as an
  // option. The --globoff before it keeps [] and {} in the address literal.
  command += " -o " + ShellQuote(row.name) + " --url " + ShellQuote(row.address);
  return command;
}

std::string ExportText(const std::vector<ExportRow>& rows, ExportFormat format) {
  std::string text;
  switch (format) {
    case ExportFormat::kUrls:
      // Every row is written here, stream rows included.
      for (const ExportRow& row : rows) text += OneLine(row.address) + "\n";
      break;
    case ExportFormat::kAria2:
      // An option line starts with white space and runs to the end of the line.
      for (const ExportRow& row : rows) {
        // The rows skipped here are exactly the ones LeftOut reports for aria2.
        if (row.stream) continue;
        text += OneLine(row.address) + "\n";
        for (const std::string& header : row.headers) text += "  header=" + OneLine(header) + "\n";
        text += "  out=" + OneLine(row.name) + "\n";
      }
      break;
    case ExportFormat::kM3u:
      text = "#EXTM3U\n";
      for (const ExportRow& row : rows) {
        // With no dot, rfind gives npos and substr keeps the whole name; "t - 01.mp4" becomes "t -
        // 01".
        const std::size_t dot = row.name.rfind('.');
        text += "#EXTINF:-1," + OneLine(row.name.substr(0, dot)) + "\n";
        for (const std::string& header : row.headers) {
          // VLC options exist only for Referer and User-Agent; other header lines are dropped from
          // the playlist.
          if (IsHeaderNamed(header, "referer")) text += "#EXTVLCOPT:http-referrer=" + OneLine(ValueOf(header)) + "\n";
          if (IsHeaderNamed(header, "user-agent")) text += "#EXTVLCOPT:http-user-agent=" + OneLine(ValueOf(header)) + "\n";
        }
        text += OneLine(row.address) + "\n";
      }
      break;
    case ExportFormat::kFfmpegConcat:
      // Only Referer and User-Agent have options of their own in ffmpeg's
      // http reader; other header lines are left out of this list.
      text = "ffconcat version 1.0\n# " + std::string(kConcatListCommand) + "\n";
      for (const ExportRow& row : rows) {
        text += "file " + ConcatQuote(OneLine(row.address)) + "\n";
        for (const std::string& header : row.headers) {
          if (IsHeaderNamed(header, "referer")) text += "option referer " + ConcatQuote(OneLine(ValueOf(header))) + "\n";
          if (IsHeaderNamed(header, "user-agent")) text += "option user_agent " + ConcatQuote(OneLine(ValueOf(header))) + "\n";
        }
      }
      break;
    case ExportFormat::kCurlScript:
      text = "#!/bin/sh\n# Downloads every row into the current directory.\nstatus=0\n";
      // "|| status=1" lets the script go on past a failed download while still exiting with 1 if
      // any command failed.
      for (const ExportRow& row : rows) text += CurlCommand(row) + " || status=1\n";
      text += "exit \"$status\"\n";
      break;
    case ExportFormat::kFfmpegScript:
      text = "#!/bin/bash\n# Copies every video into the current directory.\nstatus=0\n";
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // A group's command is written at its first row.
        const std::vector<ExportRow> video = VideoOfRow(rows, i);
        // A grouped row is skipped unless its address is the first in its group, so each group is
        // written as a single command.
        if (!rows[i].group.empty() && video.front().address != rows[i].address) continue;
        text += FfmpegCommand(video, FfmpegOutputName(video)) + " || status=1\n";
      }
      text += "exit \"$status\"\n";
      break;
  }
  return text;
}

std::vector<std::size_t> LeftOut(const std::vector<ExportRow>& rows, ExportFormat format) {
  std::vector<std::size_t> left;
  // Only the aria2 export leaves rows out, and only stream rows.
  if (format != ExportFormat::kAria2) return left;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].stream) left.push_back(i);
  }
  return left;
}

std::vector<ExportRow> VideoOfRow(const std::vector<ExportRow>& rows, std::size_t index) {
  if (index >= rows.size()) return {};
  // A row without a group makes a video by itself.
  if (rows[index].group.empty()) return {rows[index]};
  std::vector<ExportRow> video;
  for (const ExportRow& row : rows) {
    // Every row sharing the group is collected in list order, including rows before index.
    if (row.group == rows[index].group) video.push_back(row);
  }
  return video;
}

std::string FfmpegOutputName(const std::vector<ExportRow>& inputs) {
  if (inputs.empty()) return std::string();
  std::string name = inputs.front().name;
  // A lone non-stream row keeps its name, such as "标题 - 03.flv". Otherwise the extension is
  // replaced with .mp4.
  if (inputs.size() > 1 || inputs.front().stream) {
    const std::size_t dot = name.rfind('.');
    // dot > 0 keeps a name that only starts with a dot whole, so ".x" becomes ".x.mp4".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += ".mp4";
  }
  return name;
}

std::string FfmpegCommand(const std::vector<ExportRow>& inputs, std::string_view output) {
  if (inputs.empty()) return std::string();
  std::string command = "ffmpeg";
  // ffmpeg input options apply to the next -i, so the whitelist and headers are repeated for each
  // input.
  for (const ExportRow& input : inputs) {
    // As the curl commands: nothing but the web, and TLS and decryption for it.
    command += " -protocol_whitelist http,https,tcp,tls,crypto";
    if (!input.headers.empty()) {
      std::string lines;
      // Every header line ends in CRLF inside the single -headers argument.
      for (const std::string& header : input.headers) lines += OneLine(header) + "\r\n";
      command += " -headers " + AnsiCQuote(lines);
    }
    command += " -i " + ShellQuote(OneLine(input.address));
  }
  // One -map per input index keeps every stream of each input. With a single input, ffmpeg's
  // default stream choice applies instead.
  if (inputs.size() > 1) {
    for (std::size_t i = 0; i < inputs.size(); ++i) command += " -map " + std::to_string(i);
  }
  // -c copy copies the streams without re-encoding.
  command += " -c copy " + ShellQuote(OneLine(output));
  return command;
}
