// The rows of the results list handed to the download queue.
#pragma once

#include <string>
#include <vector>

#include "analysis/address_rows.h"
#include "queue/download_queue.h"

// One queue item a row, in `directory` (ending in "/"): the row's address and
// headers, the name PartFileName gives (row number as the part number) made
// free with FreeFileName, also against the names given to earlier rows. A
// row whose address names no extension takes the one its answer's
// Content-Type names. Where a regular file already has the row's name, that
// file is the item's `finished` one: an earlier run's download of the same
// row, kept when it is the same file (see DownloadItem).
// A stream row (HLS or DASH) is a muxed item (IsMuxedItem) named
// "TITLE - NN.mp4" whatever its address, and the rows of one group (a
// video's picture and sound, streams or plain files) are one such item,
// named after the first of them: the finished video takes the extension of
// the container its codecs allow, and the first regular file of that name
// with such an extension (.mp4, .webm, .mkv, .m4a, .mka) is its `finished` one.
std::vector<DownloadItem> DownloadItemsFor(const std::vector<AddressRow>& rows, const std::string& directory);
