// Whether an extractor program can be imported by a worker (see
// extractor_worker.h), and how: its release file and the interpreter that
// runs it. Importable are a release zip application and the small start-up
// script of an installed package, each run by a Python interpreter; a
// compiled program or any other script (a wrapper) is not.
#pragma once

#include <string>
#include <vector>

struct ImportableExtractor {
  bool importable = false;
  std::string release;                   // the file behind any links
  std::vector<std::string> interpreter;  // as its first line names it, e.g. {"/usr/bin/env", "python3"}
  std::string why;                       // English, when not importable
};

// Looks at `program` (searched on PATH when it has no "/"): resolves it to
// its file once and reads that file's first line and what follows.
ImportableExtractor FindImportable(const std::string& program);

// The interpreter a script's first line names, as the system would run it
// ("#!/usr/bin/env python3" gives {"/usr/bin/env", "python3"}); empty when
// the line is not "#!" or names no Python.
std::vector<std::string> PythonInterpreter(const std::string& firstLine);

// The file `program` runs: itself when it holds a "/", else the first
// executable of that name on PATH; with every link resolved. Empty when
// there is none.
std::string ResolvedProgram(const std::string& program);
