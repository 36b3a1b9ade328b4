// Where the program's own parsing service listens unless told otherwise.
#pragma once

// The loopback port of polvane-service; the program's query prefix points at
// 127.0.0.1 on this port.
inline constexpr int kServicePort = 47615;
