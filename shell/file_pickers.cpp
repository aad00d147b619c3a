/*
 * Turns a picker that answers through a callback into a blocking call: pick_paths copies the
 * installed function, starts it, sleeps on a future until the answer arrives and shapes that as
 * JSON. The picker is process-wide state behind one mutex.
 */
#include "shell/file_pickers.h"

#include <future>
#include <memory>
#include <mutex>

namespace tarvo::shell {
namespace {

std::mutex g_picker_mutex;
FilePicker g_picker;

}  // namespace

void install_file_picker(FilePicker picker) {
  std::lock_guard lock(g_picker_mutex);
  g_picker = std::move(picker);
}

Result<core::Json> pick_paths(PickKind kind) {
  FilePicker picker;
  {
    std::lock_guard lock(g_picker_mutex);
    // Copied so that the lock is free again while the user chooses; install_file_picker can then
    // replace the picker during the wait.
    picker = g_picker;
  }
  if (!picker) return Error(std::string("Keine Dateiauswahl verfuegbar"));
  // Shared because std::function needs a copyable callable, and a repeated `done` may come after
  // this function has returned.
  auto promise = std::make_shared<std::promise<PickAnswer>>();
  std::future<PickAnswer> chosen = promise->get_future();
  // A picker may call `done` more than once by mistake; only the first counts.
  auto once = std::make_shared<std::once_flag>();
  picker(kind, [promise, once](PickAnswer answer) {
    std::call_once(*once, [&] { promise->set_value(std::move(answer)); });
  });
  // Waits without a time limit, so this must not run on the thread that has to call `done`.
  PickAnswer answer = chosen.get();
  if (!answer || answer->empty()) return core::Json(nullptr);
  // A folder answer is a plain string, taken from the first path; further ones are dropped.
  if (kind == PickKind::kFolder) return core::Json(answer->front());
  core::Json paths = core::Json::array();
  for (std::string& path : *answer) paths.push_back(std::move(path));
  return paths;
}

std::span<const core::CommandRow> picker_commands() {
  using core::BodyKind;
  using core::CommandEnv;
  static const core::CommandRow rows[] = {
      core::command_row("select_folder", BodyKind::kTask, [](CommandEnv&) { return pick_paths(PickKind::kFolder); }),
      core::command_row("select_files", BodyKind::kTask, [](CommandEnv&) { return pick_paths(PickKind::kFiles); }),
  };
  return rows;
}

}  // namespace tarvo::shell
