// Which links of an answer page may become rows: only web addresses, so that
// a page cannot make the program read local files (file:), talk to other
// services on this machine (gopher:, dict:, ...) or run script (javascript:).
#pragma once

#include <string_view>

#include "text/text.h"

// The scheme `address` names, in lower case: after any leading blanks and
// control bytes, the letters, digits, "+", "-" and "." before the first ":",
// when they start with a letter and the ":" is not followed by a digit (so
// "localhost:8080/x", a host and port, names none). Empty when it names none.
Text AddressScheme(std::string_view address);

// True when a row may carry `address`: it names http, https or no scheme at
// all (which the program fetches as http).
bool ListableAddress(std::string_view address);
