// What polvane-service --update-extractor prints, read line by line, and the
// Chinese texts the program shows for it. Free of Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct UpdateReport {
  std::string stage;           // "waiting", "checking", "downloading", "installing"; empty before the first
  std::int64_t received = 0;   // while downloading
  std::int64_t expected = -1;  // -1: not told
  std::string before;          // the "old: " line's text: "VERSION PROGRAM (ORIGIN)"
  std::string after;           // the "new: " line's text
  std::string result;          // the "result: " line's word; empty when none came
  std::string runtime;         // the "runtime: " line's text: "deno 2.9.6, own copy", "none ..."
  std::string runtimeResult;   // the "runtime-result: " line's word; empty when none came
};

// Takes one line of standard output (without its line break) into `report`;
// lines of other forms change nothing.
void ReadUpdateLine(std::string_view line, UpdateReport& report);

// The progress dialog's text for the report so far (UTF-8).
std::string UpdateProgressText(const UpdateReport& report);

// The percentage downloaded, 0 to 100; -1 when it cannot be told.
int UpdatePercent(const UpdateReport& report);

// The text of the box that ends an update (UTF-8): what happened and the
// version of the extractor in use now. `exitCode` is the program's, -1 when
// it could not be run or was killed; `errorLine` its last line of standard
// error (English), shown when it failed. The JavaScript runtime in use
// follows, and what became of the own deno's update when one ran.
std::string UpdateResultText(const UpdateReport& report, int exitCode, std::string_view errorLine);
