#include "fetch/client_state.h"

#include "fetch/fetch_client.h"

ClientState& ClientState::Get() {
  static ClientState* const state = new ClientState();
  return *state;
}

ClientState::ClientState() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
  CURLSH* share = curl_share_init();
  if (share == nullptr) return;
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &ClientState::Lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &ClientState::Unlock);
  curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    curl_share_cleanup(share);
    return;
  }
  share_ = share;
}

void ClientState::SetCertificateFile(std::string file) {
  std::lock_guard<std::mutex> lock(settings_);
  certificateFile_ = std::move(file);
}

std::string ClientState::CertificateFile() {
  std::lock_guard<std::mutex> lock(settings_);
  return certificateFile_;
}

void ClientState::Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<ClientState*>(user)->locks_[Index(data)].lock();
}

void ClientState::Unlock(CURL*, curl_lock_data data, void* user) {
  static_cast<ClientState*>(user)->locks_[Index(data)].unlock();
}

std::size_t ClientState::Index(curl_lock_data data) {
  const auto index = static_cast<std::size_t>(data);
  return index < kLocks ? index : 0;
}

void ClearFetchCookies() {
  ClientState& client = ClientState::Get();
  if (!client.ready()) return;
  EasyHandle easy(curl_easy_init());
  if (!easy || curl_easy_setopt(easy.get(), CURLOPT_SHARE, client.share()) != CURLE_OK) return;
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

void SetFetchCertificateFile(std::string file) { ClientState::Get().SetCertificateFile(std::move(file)); }
