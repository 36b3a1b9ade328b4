/*
 * Keeps the history newest first. A non-blank address moves or goes to the front, any earlier copy
 * is removed, and the list is cut to kHistoryLength.
 */
#include "app/main_window/address_history.h"

#include <algorithm>

std::vector<std::string> WithAnalysedAddress(std::vector<std::string> history, const std::string& address) {
  if (address.find_first_not_of(" \t\r\n") == std::string::npos) return history;
  history.erase(std::remove(history.begin(), history.end(), address), history.end());
  history.insert(history.begin(), address);
  if (history.size() > kHistoryLength) history.resize(kHistoryLength);
  return history;
}
