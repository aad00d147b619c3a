#include "accounts/social_commands.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "accounts/internal/pool_job.h"
#include "accounts/social_connectors.h"
#include "accounts/social_sign_in.h"
#include "platform/log_line.h"

namespace tarvo::accounts {
namespace {

Result<core::Json> start_social_auth_body(core::CommandEnv&, const std::string& provider) {
  platform::write_log_line(fmt::format("[TARVO SOCIAL-AUTH] Start fuer provider={}\n", provider));
  return internal::guarded_pool_job("[TARVO SOCIAL-AUTH] ", [&] { return social_sign_in(provider); });
}

}  // namespace

std::span<const core::CommandRow> social_page_commands() {
  using core::BodyKind;
  using core::CommandEnv;
  using core::command_answer;
  using core::command_row;
  using std::optional;
  using std::string;
  static const core::CommandRow rows[] = {
      command_row("start_social_auth", BodyKind::kBlockingTask, {"provider"}, start_social_auth_body),
      command_row("cancel_social_auth", BodyKind::kInline,
                  [](CommandEnv&) -> Result<core::Json> { return core::Json(cancel_social_sign_in()); }),
      command_row("get_social_connectors", BodyKind::kInline,
                  [](CommandEnv&) -> Result<core::Json> { return get_social_connectors(); }),
      command_row("disconnect_social", BodyKind::kInline, {"provider", "accountId"},
                  [](CommandEnv&, const string& provider, const optional<string>& account_id) {
                    return command_answer(disconnect_social(provider, account_id));
                  }),
      command_row("set_social_enabled", BodyKind::kInline, {"provider", "accountId", "enabled"},
                  [](CommandEnv&, const string& provider, const string& account_id, const bool& enabled) {
                    return command_answer(set_social_enabled(provider, account_id, enabled));
                  }),
      command_row("linkedin_list_orgs", BodyKind::kBlockingTask, {"accountId"},
                  [](CommandEnv&, const string& account_id) {
                    return internal::guarded_pool_job("", [&] { return list_linkedin_organizations(account_id); });
                  }),
      command_row("linkedin_add_org", BodyKind::kInline, {"accountId", "orgId", "orgName"},
                  [](CommandEnv&, const string& account_id, const string& org_id, const string& org_name) {
                    return command_answer(linkedin_add_org(account_id, org_id, org_name));
                  }),
  };
  return rows;
}

}  // namespace tarvo::accounts
