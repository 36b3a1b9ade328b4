// The socket the service listens on: a TCP address, or a Unix socket in a
// folder of the user's own.
#pragma once

#include <string>
#include <vector>

class ListenSocket {
 public:
  ListenSocket() = default;
  // Closes the socket; a Unix socket's file is removed with it.
  ~ListenSocket();
  ListenSocket(ListenSocket&& other) noexcept;
  ListenSocket& operator=(ListenSocket&& other) noexcept;

  // Listens on `host`:`port` (port 0: a free one). On failure the socket is
  // not open and `error` says why.
  static ListenSocket Tcp(const std::string& host, int port);
  // Listens on a Unix socket at `path` (mode 0600). The socket's folder must
  // exist. A file left at `path` by a service that is gone is replaced; a
  // service still holding it (its lock file `path`.lock) makes this fail.
  static ListenSocket Unix(const std::string& path);

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool local() const { return !path_.empty(); }
  int port() const { return port_; }
  // A TCP listener's own "host:port" names (see OwnHosts); empty for Unix.
  const std::vector<std::string>& ownHosts() const { return ownHosts_; }
  const std::string& error() const { return error_; }

 private:
  void Close();

  int fd_ = -1;
  int lockFd_ = -1;
  int port_ = 0;
  std::string path_;
  std::vector<std::string> ownHosts_;
  std::string error_;
};
