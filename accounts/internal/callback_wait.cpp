#include "accounts/internal/callback_wait.h"

#include <fmt/format.h>

#include "accounts/cloud_sign_in.h"
#include "platform/clock.h"

namespace tarvo::accounts::internal {

using namespace std::chrono_literals;

Result<std::string> wait_for_callback(platform::LoopbackListener& listener,
                                      const std::function<CallbackStep(const platform::LoopbackRequest&)>& step,
                                      const std::function<bool()>& stopped) {
  const auto deadline = platform::monotonic_now() + kCallbackDeadline;
  for (;;) {
    if (platform::monotonic_now() >= deadline) return Error("OAuth-Timeout: Kein Callback nach 10 Minuten.");
    if (stopped && stopped()) return Error("Anmeldung abgebrochen.");
    std::optional<Result<std::string>> outcome;
    auto served = listener.serve_one(1s, [&](const platform::LoopbackRequest& request) {
      CallbackStep taken = step(request);
      outcome = std::move(taken.outcome);
      return taken.reply;
    });
    if (outcome) return *outcome;
    if (!served) {
      const std::string& why = served.error();
      // Nothing came, or something that was no request: keep waiting.
      if (why == "Zeitlimit ueberschritten" || why == "Anfrage zu gross" || why == "Ungueltige Anfrage") continue;
      return Error(fmt::format("Callback-Empfang Fehler: {}", why));
    }
  }
}

}  // namespace tarvo::accounts::internal
