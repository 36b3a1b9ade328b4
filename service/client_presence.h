// Whether the client of the request a thread is answering is still
// connected: an answer nobody waits for is not worth an extraction.
#pragma once

// Names the connection of the request this thread answers, from
// construction to destruction.
class ClientWatch {
 public:
  explicit ClientWatch(int fd);
  ~ClientWatch();
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

 private:
  int previous_;
};

// True when this thread answers a connection (see ClientWatch) whose client
// has closed it or shut down its sending side; false without a watch.
bool ClientHasLeft();
