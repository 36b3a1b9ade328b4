// What polvane-service prints about its extractor: --version, the log line at
// start, and --update-extractor.
#pragma once

#include <cstdio>
#include <string>

#include "extractor/extractor_choice.h"
#include "extractor/extractor_update.h"
#include "extractor/runtime_keeper.h"

// "VERSION PROGRAM (ORIGIN)", the program's full path when found on PATH;
// "none" for the version of one that did not start.
std::string DescribeExtractor(const ChosenExtractor& chosen);

// The JavaScript runtime `chosen` is given: "deno 2.9.6, own copy", "node
// 22.1.0", "none the extractor supports", or "none (the extractor takes none)".
std::string DescribeJsRuntimeOf(const ChosenExtractor& chosen);

// polvane-service --update-extractor: updates `store` from the settings'
// source and writes to `out` one line per stage ("progress: checking",
// "progress: downloading RECEIVED EXPECTED", "progress: installing"), then
// "old: " and "new: " with DescribeExtractor of the extractor in use before and
// after, and "result: " with UpdateStatusName. A failure's reason goes to
// `errors`. When updated or already current, the daily update counts as done
// today. Then, with `runtime` (may be null) and when the own JavaScript
// runtime is wanted, updates that too, with the same progress lines, and
// writes "runtime: " with DescribeJsRuntimeOf and "runtime-result: " with
// UpdateStatusName. The exit status: 0 when both are updated or already
// current (or the runtime is not wanted), 1 otherwise.
int RunUpdateCommand(ExtractorSelection& selection, ExtractorStore& store, const UpdateSettings& settings,
                     std::FILE* out, std::FILE* errors, RuntimeKeeper* runtime = nullptr);
