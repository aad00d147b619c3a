#include "core/process_identity.h"

namespace tarvo::core {
namespace {
std::optional<std::string> g_ki_id;
std::atomic<bool> g_apps_started{false};
}  // namespace

void set_current_ki_id(const std::string& id) {
  if (!g_ki_id) g_ki_id = id;
}

void set_current_ki_id_for_testing(std::optional<std::string> id) { g_ki_id = std::move(id); }

const std::optional<std::string>& current_ki_id() { return g_ki_id; }

std::atomic<bool>& apps_started() { return g_apps_started; }

}  // namespace tarvo::core
