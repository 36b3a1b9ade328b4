// polvane-links --download: every row fetched with the download queue.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/address_rows.h"
#include "queue/download_queue.h"

// One line of progress for a terminal: files done, bytes, speed, time left.
std::string ProgressLine(const QueueProgress& progress);

// Downloads every row into `directory`, made when missing. Writes the path of
// each complete file on `out`, one a line, a line for each failed row on
// `err`, and, when `progress` is not null, a progress line on it that is
// rewritten in place. Returns 0 when every file arrived, else 1.
int DownloadRows(const std::vector<AddressRow>& rows, std::string directory, std::FILE* out, std::FILE* err,
                 std::FILE* progress, const QueueOptions& options = {});
