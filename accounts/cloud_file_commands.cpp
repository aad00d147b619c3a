#include "accounts/cloud_file_commands.h"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <string>

#include "accounts/cloud_browse.h"
#include "accounts/drive_picker.h"

namespace tarvo::accounts {
namespace {

// The body's answer, or `fault` with the description of an unexpected fault in it.
template <class Body>
Result<core::Json> guarded(std::string_view fault, Body body) {
  try {
    return core::command_answer(body());
  } catch (const std::exception& e) {
    return Error(fmt::format(fmt::runtime(fault), e.what()));
  } catch (...) {
    return Error(fmt::format(fmt::runtime(fault), "unbekannter Fehler"));
  }
}

}  // namespace

std::span<const core::CommandRow> cloud_file_commands() {
  using core::BodyKind;
  using core::CommandEnv;
  using core::command_row;
  using std::string;
  static const core::CommandRow rows[] = {
      command_row("browse_cloud_dir", BodyKind::kBlockingTask, {"path"},
                  [](CommandEnv&, const string& path) {
                    return guarded("Worker-Thread abgebrochen: {}", [&] { return browse_cloud_dir(path); });
                  }),
      command_row("open_cloud_in_browser", BodyKind::kBlockingTask, {"path"},
                  [](CommandEnv&, const string& path) {
                    return guarded("Worker-Thread abgebrochen: {}", [&] { return open_cloud_in_browser(path); });
                  }),
      command_row("start_gdrive_picker", BodyKind::kBlockingTask, {"mode", "parentId"},
                  [](CommandEnv&, const string& mode, const std::optional<string>& parent) {
                    return guarded("Picker Worker-Thread abgebrochen: {}",
                                   [&] { return start_gdrive_picker(mode, parent); });
                  }),
  };
  return rows;
}

}  // namespace tarvo::accounts
