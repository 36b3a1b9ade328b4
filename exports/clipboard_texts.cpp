/*
 * Builds the texts the list's copy commands place on the clipboard: the raw addresses as found, or
 * a curl or ffmpeg command. The commands come from the exports code in UTF-8 and are converted
 * back with Utf8ToAnsi.
 */
#include "exports/clipboard_texts.h"

#include "exports/exports.h"
#include "text/code_page.h"

Text AllAddresses(const std::vector<AddressRow>& rows) {
  Text text;
  // Addresses go out as stored, not percent-encoded as they are in the exports.
  for (const AddressRow& row : rows) text += row.address + "\n";
  return text;
}

Text CurlCommandText(const AddressRow& row) {
  // The row is exported alone, so its part number in the file name is always 01.
  const std::vector<ExportRow> exported = ExportRows({row});
  return Utf8ToAnsi(CurlCommand(exported.front()));
}

Text FfmpegCommandText(const std::vector<AddressRow>& rows, std::size_t index) {
  // The whole list is exported, so part numbers and groups follow each row's position.
  const std::vector<ExportRow> video = VideoOfRow(ExportRows(rows), index);
  if (video.empty()) return Text();
  return Utf8ToAnsi(FfmpegCommand(video, FfmpegOutputName(video)));
}
