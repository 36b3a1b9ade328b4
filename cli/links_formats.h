// The formats of polvane-links that the exports write.
#pragma once

#include <cstdio>
#include <vector>

#include "analysis/address_rows.h"
#include "cli/links_options.h"

// Writes the rows to `out` in `format` and returns true when it is one of the
// export formats (urls, aria2, m3u, ffconcat, curl, ffmpeg); false, writing
// nothing, for tsv and json. Rows the export leaves out (streams, for aria2)
// are named on `notes` when given.
bool PrintExport(LinksFormat format, const std::vector<AddressRow>& rows, std::FILE* out,
                 std::FILE* notes = nullptr);
