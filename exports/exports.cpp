#include "exports/exports.h"

#include "analysis/link_headers.h"
#include "queue/file_names.h"
#include "text/ascii.h"
#include "text/code_page.h"
#include "text/percent_encoding.h"

namespace {

// The value of a "Name: value" line.
std::string_view ValueOf(std::string_view line) {
  std::string_view value = line.substr(line.find(':') + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

// `text` in the single quotes of an ffmpeg concat list: every ' written '\''.
std::string ConcatQuote(std::string_view text) { return ShellQuote(text); }

// No line break may reach a line-oriented export.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line;
}

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
  if (name == "urls") return ExportFormat::kUrls;
  if (name == "aria2") return ExportFormat::kAria2;
  if (name == "m3u") return ExportFormat::kM3u;
  if (name == "ffconcat" || name == "concat") return ExportFormat::kFfmpegConcat;
  if (name == "curl") return ExportFormat::kCurlScript;
  return std::nullopt;
}

std::string_view ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::kUrls: return ".txt";
    case ExportFormat::kAria2: return ".aria2";
    case ExportFormat::kM3u: return ".m3u8";
    case ExportFormat::kFfmpegConcat: return ".ffconcat";
    case ExportFormat::kCurlScript: return ".sh";
  }
  return ".txt";
}

std::string SendableAddress(std::string_view address) {
  return PercentEncode(address, [](unsigned char byte) { return byte > 0x20 && byte < 0x7F; });
}

std::vector<ExportRow> ExportRows(const std::vector<AddressRow>& rows) {
  std::vector<ExportRow> exported;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRow& row = rows[i];
    ExportRow out;
    out.address = SendableAddress(row.address);
    for (const HeaderField& field : SplitHeaderLines(row.headers)) {
      out.headers.push_back(OneLine(GbkToUtf8(HeaderLineText(field))));
    }
    out.name = PartFileName(row.title, static_cast<int>(i) + 1, row.address);
    out.title = GbkToUtf8(row.title);
    exported.push_back(std::move(out));
  }
  return exported;
}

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
  command += " -o " + ShellQuote(row.name) + " --url " + ShellQuote(row.address);
  return command;
}

std::string ExportText(const std::vector<ExportRow>& rows, ExportFormat format) {
  std::string text;
  switch (format) {
    case ExportFormat::kUrls:
      for (const ExportRow& row : rows) text += OneLine(row.address) + "\n";
      break;
    case ExportFormat::kAria2:
      // An option line starts with white space and runs to the end of the line.
      for (const ExportRow& row : rows) {
        text += OneLine(row.address) + "\n";
        for (const std::string& header : row.headers) text += "  header=" + OneLine(header) + "\n";
        text += "  out=" + OneLine(row.name) + "\n";
      }
      break;
    case ExportFormat::kM3u:
      text = "#EXTM3U\n";
      for (const ExportRow& row : rows) {
        const std::size_t dot = row.name.rfind('.');
        text += "#EXTINF:-1," + OneLine(row.name.substr(0, dot)) + "\n";
        for (const std::string& header : row.headers) {
          if (IsHeaderNamed(header, "referer")) text += "#EXTVLCOPT:http-referrer=" + OneLine(ValueOf(header)) + "\n";
          if (IsHeaderNamed(header, "user-agent")) text += "#EXTVLCOPT:http-user-agent=" + OneLine(ValueOf(header)) + "\n";
        }
        text += OneLine(row.address) + "\n";
      }
      break;
    case ExportFormat::kFfmpegConcat:
      // Only Referer and User-Agent have options of their own in ffmpeg's
      // http reader; other header lines are left out of this list.
      text = "ffconcat version 1.0\n";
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
      for (const ExportRow& row : rows) text += CurlCommand(row) + " || status=1\n";
      text += "exit \"$status\"\n";
      break;
  }
  return text;
}
