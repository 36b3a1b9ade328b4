// How polvane-links writes the rows it found.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/address_rows.h"

// One field of a tab-separated row: a backslash, tab, line feed or carriage
// return inside it is written as "\\", "\t", "\n" or "\r", so that a field
// never breaks its row.
std::string TsvField(std::string_view utf8);

// Writes the rows, one line each as number, title and address separated by
// tabs, or as a JSON array of {"id", "title", "address"} (an empty array for
// no rows); titles and addresses in UTF-8. False when the output refused a
// write.
bool WriteRows(std::FILE* out, const PageRows& page, bool json);
