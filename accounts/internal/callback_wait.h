// The wait for a browser's return at the end of a sign-in, shared by the cloud and the
// social sign-in: requests on the bound loopback listener are answered one by one until
// one of them settles the sign-in or the 600 s deadline passes. Requests that settle
// nothing (a favicon, a scan, a foreign state) are answered and ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/loopback_listener.h"
#include "platform/result.h"

namespace tarvo::accounts::internal {

// What a request did: the reply for the browser and, when it settles the sign-in, the
// outcome (a ticket or code, or the refusal).
struct CallbackStep {
  platform::LoopbackReply reply;
  std::optional<Result<std::string>> outcome;
};

// Serves requests with `step` until one gives an outcome, and returns that outcome.
// Errors: "OAuth-Timeout: Kein Callback nach 10 Minuten." once the deadline (measured on
// platform::monotonic_now from the call) has passed; "Anmeldung abgebrochen." once
// `stopped` (asked about once a second, when given) answers true; "Callback-Empfang
// Fehler: {}" when accepting fails. A request too large or not HTTP is answered by the
// listener and ignored.
Result<std::string> wait_for_callback(platform::LoopbackListener& listener,
                                      const std::function<CallbackStep(const platform::LoopbackRequest&)>& step,
                                      const std::function<bool()>& stopped = {});

}  // namespace tarvo::accounts::internal
