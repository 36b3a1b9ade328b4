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
// rewritten in place. With `join`, once every file arrived, the parts are
// joined by their container into one video beside them (JoinedVideoPath),
// whose path is written last; a join that fails is said on `err` and leaves
// the parts as they are. A complete file of an earlier run that is the same
// as a row's is kept and its path written, not fetched again. SIGINT and
// SIGTERM stop the downloads cleanly while it runs (what arrived stays,
// noted, for the next run). Returns 0 when every file arrived (and, with
// `join`, was joined), else 1.
int DownloadRows(const std::vector<AddressRow>& rows, std::string directory, bool join, std::FILE* out,
                 std::FILE* err, std::FILE* progress, const QueueOptions& options = {});
