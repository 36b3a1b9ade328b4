// Which addresses a request may connect to. The HTTP client asks it each
// time it opens a connection: for every address a host name resolves to and
// for every hop of a redirect, at the moment it connects, so that a name
// that resolves to another address the second time cannot slip past a check
// made before.
#pragma once

#include <sys/socket.h>

#include <functional>

// True when the connection to `address` (an AF_INET or AF_INET6 socket
// address, with its port) may be opened.
using ConnectCheck = std::function<bool(const sockaddr& address)>;
