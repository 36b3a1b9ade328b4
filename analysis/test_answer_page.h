// Test helper: the parsing service's answer page and its pieces, in GBK, as
// the service writes them; what FakeService answers with in the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/link_stream.h"

// One link tag, with the attribute for `headerLines` ("Name: value\n" each,
// GBK) after the link's end delimiter when they are not empty, and then the
// attributes of `stream` (link_stream.h).
std::string AnswerLink(std::string_view address, std::string_view headerLines = {}, const LinkStream& stream = {});

// The script line that sets the title (GBK) the way the service does.
std::string AnswerTitleLine(std::string_view title);

// One link of AnswerPage.
struct AnswerPageLink {
  std::string address;
  std::string headerLines;  // "Name: value\n" each; empty for none
  LinkStream stream = {};   // a plain file alone by default
};

// A whole page: the title line, then one tag a line for every link.
std::string AnswerPage(std::string_view title, const std::vector<AnswerPageLink>& links);

// A whole page whose links carry no request headers.
std::string PlainAnswerPage(std::string_view title, const std::vector<std::string>& addresses);
