// The system's folder and file pickers as the page commands select_folder and
// select_files use them. The commands run as tasks on the runtime's threads and wait here
// for the user's choice; the picker itself is shown on the GTK thread by the
// implementation that the shell module installs at start (internal/gtk_file_pickers.h).
// Tests and hosts without GTK install their own.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/command_rows.h"
#include "core/json.h"
#include "platform/result.h"

namespace tarvo::shell {

enum class PickKind {
  kFolder,  // one folder
  kFiles,   // one or more files
};

// The chosen paths, in the order the picker gives them, or nothing when the user cancels.
using PickAnswer = std::optional<std::vector<std::string>>;
// Shows a picker of `kind` with no title, start folder or filter, and calls `done` once,
// from any thread, when it is closed.
using FilePicker = std::function<void(PickKind kind, std::function<void(PickAnswer)> done)>;

// Installs the process's picker (replacing any before); nullptr removes it.
void install_file_picker(FilePicker picker);

// Shows the installed picker and waits until it is closed. Answers: select_folder's
// value (the folder's path, or null on cancel) or select_files' (an array of paths, or
// null on cancel; an empty choice is null too). Error "Keine Dateiauswahl verfuegbar"
// when no picker is installed (a host without a display).
Result<core::Json> pick_paths(PickKind kind);

// The shell's own page commands as rows (core/command_rows.h): select_folder and
// select_files, tasks without arguments that answer pick_paths.
std::span<const core::CommandRow> picker_commands();

}  // namespace tarvo::shell
