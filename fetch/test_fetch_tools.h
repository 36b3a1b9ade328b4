// Test helper for the fetch tests: UI services installed for a scope, and a
// body's bytes read as a string.
#pragma once

#include <string>

#include "platform/ui_services.h"
#include "text/text.h"

// Installs `services` for the life of the object.
class InstalledUi {
 public:
  explicit InstalledUi(UiServices* services) { InstallUiServices(services); }
  ~InstalledUi() { InstallUiServices(nullptr); }
  InstalledUi(const InstalledUi&) = delete;
  InstalledUi& operator=(const InstalledUi&) = delete;
};

inline std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
