// The one request body the service reads: an analysis's access (login and
// proxy, see analysis/access_body.h) in a POST. Which heads may send one, how
// long it may be, and who may hand the service a login.
#pragma once

#include <cstddef>
#include <optional>

#include "analysis/access_body.h"
#include "service/request_head.h"
#include "service/request_policy.h"

struct BodyPlan {
  std::size_t length = 0;       // bytes to read after the head; 0: none
  bool expectContinue = false;  // the client waits for "100 Continue" before sending them
};

// What follows an accepted head: nothing for a GET; for a POST, the body of
// its one Content-Length of at most kAccessBodyLimit bytes. The refusal for
// a POST without a Content-Length (or with several, or with a
// Transfer-Encoding), with a longer one, or with an Expect other than
// "100-continue".
std::optional<BodyPlan> PlanBody(const RequestHead& head, Refusal& refusal);

// Nothing when a request carrying `access` may be answered by a listener
// that is a Unix socket (`local`: its folder's owner alone reaches it) or a
// TCP one with or without a token (`tokenRequired`; CheckRequest has made
// sure the request carries it). A login (cookies or a browser to read them
// from) goes only to the first two: on a TCP listener without a token anyone
// on the machine could plant a login or use one. Otherwise the refusal.
std::optional<Refusal> CheckAccess(const CarriedAccess& access, bool local, bool tokenRequired);
