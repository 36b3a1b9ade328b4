/*
 * Tests PythonInterpreter on first lines and FindImportable on files written into a test folder
 * and reached through a symbolic link.
 */
#include "extractor/importable_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/test_folder.h"

namespace {

TEST(PythonInterpreter, ReadsTheFirstLineAsTheSystemWouldRunIt) {
  struct Row {
    const char* name;
    std::string line;
    std::vector<std::string> interpreter;
  };
  // Each row pairs a first line with the words expected; an empty list means not Python or not
  // allowed.
  const Row rows[] = {
      {"a path", "#!/usr/bin/python3", {"/usr/bin/python3"}},
      {"a line end", "#!/usr/bin/python3\r\n", {"/usr/bin/python3"}},
      {"through env", "#!/usr/bin/env python3", {"/usr/bin/env", "python3"}},
      {"a space first", "#! /usr/bin/python3.11 -s", {"/usr/bin/python3.11", "-s"}},
      {"env with options", "#!/usr/bin/env -S python3 -s", {}},
      {"env with another program", "#!/usr/bin/env sh", {}},
      {"a shell", "#!/bin/sh", {}},
      {"a relative interpreter", "#!python3", {}},
      {"no first line mark", "import yt_dlp", {}},
      {"empty", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PythonInterpreter(row.line), row.interpreter);
  }
}

TEST(FindImportable, TellsReleasesAndStartUpScriptsFromOtherPrograms) {
  struct Row {
    const char* name;
    std::string content;
    bool importable;
    std::string why;
  };
  // A short script holding the entry-point import; a row below lengthens it past kHeadBytes with
  // 5000 '#'.
  const std::string entry =
      "#!/usr/bin/python3\n# -*- coding: utf-8 -*-\nimport re\nimport sys\nfrom yt_dlp import main\n"
      "if __name__ == '__main__':\n    sys.exit(main())\n";
  // A row's `why` needs only to occur within the result's why; the empty one matches anything,
  // since find("") is 0.
  const Row rows[] = {
      {"a release zip", std::string("#!/usr/bin/env python3\n") + "PK\x03\x04" + "rest", true, ""},
      {"an installed package's start-up script", entry, true, ""},
      {"a wrapper of the start-up script", entry + std::string(5000, '#'), false, "a script of its own"},
      {"a shell wrapper", "#!/bin/sh\nexec yt-dlp \"$@\"\n", false, "not run by Python"},
      {"a Python program of its own", "#!/usr/bin/python3\nprint('hi')\n", false, "a script of its own"},
      {"a compiled program", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), false, "not a script"},
  };
  TestFolder folder("importable");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = folder.Put("yt-dlp", row.content);
    // The link is removed before it is made again for each row; otherwise symlink would fail on
    // the existing name.
    const std::string link = folder.In("link");
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const ImportableExtractor found = FindImportable(link);
    EXPECT_EQ(found.importable, row.importable);
    EXPECT_NE(found.why.find(row.why), std::string::npos) << found.why;
    // The release must be the file itself, not the link, which shows that links were resolved.
    EXPECT_EQ(found.release, file) << "the file behind the link";
  }
  // A missing path and a name found nowhere on PATH both end as not importable.
  EXPECT_FALSE(FindImportable(folder.In("missing")).importable);
  EXPECT_FALSE(FindImportable("polvane-no-such-extractor").importable);
}

}  // namespace
