/*
 * Chooses the export library's format for the command-line format, turns the rows into export
 * rows, names on notes the rows that format leaves out, and writes the export text to out in one
 * piece.
 */
#include "cli/links_formats.h"

#include "exports/exports.h"

bool PrintExport(LinksFormat format, const std::vector<AddressRow>& rows, std::FILE* out, std::FILE* notes) {
  ExportFormat exportFormat;
  switch (format) {
    case LinksFormat::kUrls: exportFormat = ExportFormat::kUrls; break;
    case LinksFormat::kAria2: exportFormat = ExportFormat::kAria2; break;
    case LinksFormat::kM3u: exportFormat = ExportFormat::kM3u; break;
    case LinksFormat::kFfmpegConcat: exportFormat = ExportFormat::kFfmpegConcat; break;
    case LinksFormat::kCurl: exportFormat = ExportFormat::kCurlScript; break;
    case LinksFormat::kFfmpeg: exportFormat = ExportFormat::kFfmpegScript; break;
    default: return false;
  }
  const std::vector<ExportRow> exported = ExportRows(rows);
  const std::vector<std::size_t> left = LeftOut(exported, exportFormat);
  if (notes != nullptr && !left.empty()) {
    std::string numbers;
    // Ids are joined with a comma and a space, and row takes an s for more than one: rows at
    // indexes 0 and 1 with ids 1 and 2 print rows 1, 2.
    for (std::size_t index : left) numbers += (numbers.empty() ? "" : ", ") + std::string(rows[index].id);
    std::fprintf(notes, "polvane-links: aria2 cannot fetch HLS or DASH streams; left out row%s %s\n",
                 left.size() == 1 ? "" : "s", numbers.c_str());
  }
  const std::string text = ExportText(exported, exportFormat);
  // A failed write is not seen here; main finds it afterwards through fflush and ferror on stdout.
  std::fwrite(text.data(), 1, text.size(), out);
  return true;
}
