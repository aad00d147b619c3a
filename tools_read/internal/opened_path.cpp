#include "tools_read/internal/opened_path.h"

#include <fmt/format.h>

#include <utility>

#include "core/path_forms.h"
#include "mcp/tool_arguments.h"

namespace tarvo::tools_read::internal {

std::variant<OpenedPath, mcp::ToolOutcome> open_path_argument(const core::Json& arguments) {
  auto raw = mcp::text_argument(arguments, "path");
  if (!raw) return mcp::ToolOutcome(mcp::missing_argument("path"));
  std::string path = core::decode_path_argument(*raw);

  auto shared = core::shared_state_snapshot();
  if (!shared) return mcp::tool_error(mcp::RpcCode::kStateError, shared.error());
  auto opened = core::open_shared_file(path, **shared, platform::OpenFor::kReading);
  if (const auto* denial = std::get_if<core::SharedFileDenial>(&opened)) {
    switch (denial->reason) {
      case core::SharedFileRefusal::kRed:
        return mcp::ToolOutcome(mcp::refusal_result("Zugriff verweigert (rot)."));
      case core::SharedFileRefusal::kOutside:
        return mcp::ToolOutcome(mcp::refusal_result("Datei nicht in aktivem Tarvo-Ordner."));
      case core::SharedFileRefusal::kMissing:
        break;
    }
    return mcp::ToolOutcome(mcp::refusal_result(fmt::format("Datei nicht gefunden: {}", path)));
  }
  return OpenedPath{std::move(path), std::move(*shared), std::move(std::get<core::OpenedSharedFile>(opened))};
}

std::string final_component(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tarvo::tools_read::internal
