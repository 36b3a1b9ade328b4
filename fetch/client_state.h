// The HTTP client's process-wide state: libcurl's global set-up, the cookie
// store every request may share, and the certificate file TLS servers are
// checked against. Used by the fetch workers only.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

// Owners of libcurl's handles.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Locked where workers share it. Made on first use and never destroyed, since
// a worker given up on may still be running while the process ends.
class ClientState {
 public:
  static ClientState& Get();

  // False when libcurl or the shared cookie store could not be set up.
  bool ready() const { return share_ != nullptr; }
  CURLSH* share() const { return share_; }

  void SetCertificateFile(std::string file);
  // Empty: the system's certificate store.
  std::string CertificateFile();

 private:
  ClientState();

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user);
  static void Unlock(CURL*, curl_lock_data data, void* user);
  static std::size_t Index(curl_lock_data data);

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  std::mutex locks_[kLocks];
  CURLSH* share_ = nullptr;
  std::mutex settings_;
  std::string certificateFile_;
};
