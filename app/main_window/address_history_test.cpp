/*
 * Checks WithAnalysedAddress against a table of named cases: the first address, new and repeated
 * addresses, the cut at fifty, a kept list that is too long, and blank input.
 */
#include "app/main_window/address_history.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) list.push_back("http://v/" + std::to_string(i));
  return list;
}

TEST(WithAnalysedAddress, PutsTheAddressFirstOnceAndKeepsFifty) {
  struct Row {
    const char* name;
    std::vector<std::string> history;
    std::string address;
    std::vector<std::string> expected;
  };
  std::vector<std::string> full = Numbered(50);
  std::vector<std::string> fullWithNew = {"http://new/"};
  fullWithNew.insert(fullWithNew.end(), full.begin(), full.end() - 1);
  std::vector<std::string> fullWithOld = {"http://v/49"};
  // Moving the last entry to the front loses nothing. It is removed before the insert, so the size
  // stays at 50.
  fullWithOld.insert(fullWithOld.end(), full.begin(), full.end() - 1);
  const std::vector<Row> rows = {
      {"the first address", {}, "http://a/", {"http://a/"}},
      {"a new address goes first", {"http://a/"}, "http://b/", {"http://b/", "http://a/"}},
      {"an address analysed again moves first", {"http://a/", "http://b/", "http://c/"}, "http://b/",
       {"http://b/", "http://a/", "http://c/"}},
      {"the first address again changes nothing", {"http://a/", "http://b/"}, "http://a/", {"http://a/", "http://b/"}},
      {"the oldest of fifty goes", full, "http://new/", fullWithNew},
      {"the oldest of fifty moves first, nothing lost", full, "http://v/49", fullWithOld},
      {"a longer kept list is cut", Numbered(60), "http://v/0", Numbered(50)},
      {"blanks are not kept", {"http://a/"}, " \t", {"http://a/"}},
      {"nothing is not kept", {}, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WithAnalysedAddress(row.history, row.address), row.expected);
  }
}

}  // namespace
