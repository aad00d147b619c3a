// Opening a file of an active shared item for a tool: the access decision is made on what
// was really opened, so no link swapped between a check and the open, and no spelling of
// a path, can lead to a red, protected, excluded, backup or outside file. Every tool that
// reads (and, later, writes) a local file goes through here; it then reads or writes the
// descriptor it got, never the path again. Answers stay the tools' own: this reports why
// a path was refused, the tools word it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "core/state_records.h"
#include "core/state_snapshot.h"
#include "platform/safe_open.h"

namespace tarvo::core {

enum class SharedFileRefusal {
  kRed,      // the level is "red"
  kOutside,  // not inside an active shared item
  kMissing,  // nothing that can be opened there; `detail` holds the system's text, `kind` its kind
};

struct SharedFileDenial {
  SharedFileRefusal reason;
  std::string detail;
  ErrorKind kind = ErrorKind::kOther;
  int code = 0;  // kMissing: the system's error number, where one caused it

  // kMissing: the open's error as it came (text, kind and number).
  Error failure() const { return Error(detail, kind, code); }
};

struct OpenedSharedFile {
  platform::OpenedFile file;  // a file, folder or other kind: the caller tells them apart
  StoredLevel level;          // the level it was judged with (never "red")
};

// Opens `path` (a decoded local path, as the tool will name it) in the snapshot's shared
// items. The first check that fails decides:
//   1. resolve_permission(path) is "red": kRed (whether or not anything exists there);
//   2. is_in_active_item(path) is false: kOutside (whether or not anything exists there);
//   3. nothing can be opened there: kMissing with the system's text;
//   4. judged on what is opened: resolve_permission_at(path, its real path) is "red":
//      kRed; its real path lies in no active item (is_real_path_in_active_item): kOutside.
// Where the path leads is asked of the kernel once (platform::locate_file), before the
// file is opened, and steps 1, 2 and 4 are judged on that place: for a path that exists,
// its real location is the located one. Only a path that is refused as written, or that
// leads nowhere, is walked in userspace (platform/real_path.h) to tell steps 1 and 2
// apart. What was judged is what is opened (platform::open_located), so the answer holds
// when the disk changes in between.
std::variant<OpenedSharedFile, SharedFileDenial> open_shared_file(const std::string& path, const StateSnapshot& snapshot,
                                                                  platform::OpenFor access);

// How a tool words each refusal of a shared file: `red` and `outside` for those reasons,
// `missing` for kMissing (the denial's detail and kind say what the system reported).
// Every tool keeps its own texts; this only keeps the reasons and their order in one place.
template <class Answer>
struct DenialAnswers {
  std::function<Answer()> red;
  std::function<Answer()> outside;
  std::function<Answer(const SharedFileDenial&)> missing;
};

// The tool's answer to a denial.
template <class Answer>
Answer answer_denial(const SharedFileDenial& denial, const DenialAnswers<Answer>& answers) {
  switch (denial.reason) {
    case SharedFileRefusal::kRed: return answers.red();
    case SharedFileRefusal::kOutside: return answers.outside();
    case SharedFileRefusal::kMissing: break;
  }
  return answers.missing(denial);
}

// open_shared_file with its denial turned into the tool's answer: the opened file, or the
// answer (index 1).
template <class Answer>
std::variant<OpenedSharedFile, Answer> open_shared_file_or(const std::string& path, const StateSnapshot& snapshot,
                                                           platform::OpenFor access,
                                                           const DenialAnswers<Answer>& answers) {
  auto opened = open_shared_file(path, snapshot, access);
  if (const auto* denial = std::get_if<SharedFileDenial>(&opened)) {
    return std::variant<OpenedSharedFile, Answer>(std::in_place_index<1>, answer_denial(*denial, answers));
  }
  return std::variant<OpenedSharedFile, Answer>(std::in_place_index<0>, std::get<OpenedSharedFile>(std::move(opened)));
}

}  // namespace tarvo::core
