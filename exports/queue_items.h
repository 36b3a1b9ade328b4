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
std::vector<DownloadItem> DownloadItemsFor(const std::vector<AddressRow>& rows, const std::string& directory);
