// What polvane-service prints about its extractor: --version, the log line at
// start, and --update-extractor.
#pragma once

#include <cstdio>
#include <string>

#include "extractor/extractor_choice.h"
#include "extractor/extractor_update.h"

// "VERSION PROGRAM (ORIGIN)", the program's full path when found on PATH;
// "none" for the version of one that did not start.
std::string DescribeExtractor(const ChosenExtractor& chosen);

// polvane-service --update-extractor: updates `store` from the settings'
// source and writes to `out` one line per stage ("progress: checking",
// "progress: downloading RECEIVED EXPECTED", "progress: installing"), then
// "old: " and "new: " with DescribeExtractor of the extractor in use before and
// after, and "result: " with UpdateStatusName. A failure's reason goes to
// `errors`. When updated or already current, the daily update counts as done
// today. The exit status: 0 when updated or already current, 1 otherwise.
int RunUpdateCommand(ExtractorSelection& selection, ExtractorStore& store, const UpdateSettings& settings,
                     std::FILE* out, std::FILE* errors);
