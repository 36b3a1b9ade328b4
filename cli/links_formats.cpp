#include "cli/links_formats.h"

#include "exports/exports.h"

bool PrintExport(LinksFormat format, const std::vector<AddressRow>& rows, std::FILE* out) {
  ExportFormat exportFormat;
  switch (format) {
    case LinksFormat::kUrls: exportFormat = ExportFormat::kUrls; break;
    case LinksFormat::kAria2: exportFormat = ExportFormat::kAria2; break;
    case LinksFormat::kM3u: exportFormat = ExportFormat::kM3u; break;
    case LinksFormat::kFfmpegConcat: exportFormat = ExportFormat::kFfmpegConcat; break;
    case LinksFormat::kCurl: exportFormat = ExportFormat::kCurlScript; break;
    default: return false;
  }
  const std::string text = ExportText(ExportRows(rows), exportFormat);
  std::fwrite(text.data(), 1, text.size(), out);
  return true;
}
