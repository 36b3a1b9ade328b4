// Settings of the HTTP client that every fetch worker shares.
#pragma once

#include <string>

// Empties the process-wide cookie store.
void ClearFetchCookies();

// The file of certificates that TLS servers are verified against; empty (the
// default) is the system's certificate store.
void SetFetchCertificateFile(std::string file);
