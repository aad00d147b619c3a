// open_entry_in and make_folders_in over openat and mkdirat; replace_file_in,
// stage_file_in and the removal of scratch leftovers through the scratch write.
#include "platform/safe_write.h"
#include "platform/system_error.h"

#include "platform/internal/adopt.h"
#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/scratch_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace tarvo::platform {
namespace {


// Only names that stay one step below the folder pass: "a" and "..." do, while "", ".", ".." and
// "a/b" do not. The flag that refuses links acts on the last component alone, so a slash would let
// a link earlier in the name be followed.
bool is_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The name check every call makes first; nothing when the name and folder are fit.
std::optional<Error> refuse_name(const OpenedFile& folder, std::string_view name) {
  // Asked first because the name later goes to the system as a C string, which ends at the first
  // NUL: "a\0b" would reach the entry "a".
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (folder.kind() != OpenedKind::kDirectory || !is_component(name)) return system_error(EINVAL);
  return std::nullopt;
}

std::string child_path(const OpenedFile& folder, std::string_view name) {
  const std::string& base = folder.real_path();
  // The root already ends in a slash, so "/" and "etc" give "/etc", and "/srv" and "etc" give
  // "/srv/etc". The text only names the place for the fault seam; files are reached through the
  // descriptor.
  return base + (base == "/" ? "" : "/") + std::string(name);
}

// Opens `name` below `dirfd` without following a link of that name, and adopts it
// through the descriptor path of the safe open, so its real path is the kernel's.
Result<OpenedFile> open_no_follow(int dirfd, const std::string& name, int flags) {
  int fd = -1;
  for (;;) {
    fd = ::openat(dirfd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0 || errno != EINTR) break;
  }
  if (fd < 0) return system_error(errno);
  // From here the descriptor belongs to the adopting call, which also closes it when it fails.
  return internal::adopt_descriptor(fd);
}

}  // namespace

Result<OpenedFile> open_entry_in(const OpenedFile& folder, std::string_view name, OpenFor access) {
  if (auto refusal = refuse_name(folder, name)) return *refusal;
  return open_no_follow(folder.descriptor(), std::string(name), access == OpenFor::kReading ? O_RDONLY : O_RDWR);
}

Result<OpenedFile> make_folders_in(const OpenedFile& folder, std::span<const std::string> names,
                                   std::span<const unsigned> modes) {
  if (folder.kind() != OpenedKind::kDirectory) return system_error(EINVAL);
  // The walk closes each folder as it moves on, so it starts from a duplicate and the caller's
  // descriptor stays open.
  int own = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (own < 0) return system_error(errno);
  Result<OpenedFile> current = internal::adopt_descriptor(own);
  if (!current) return current;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Names are checked as the walk reaches them, so a bad second name is refused after the first
    // folder was made.
    if (auto refusal = refuse_name(*current, name)) return *refusal;
    if (internal::io_fault("mkdir", child_path(*current, name))) return Error(std::string(internal::kSimulatedFailure));
    // With names a and b and modes {0700}, a is made with 0700 and b with 0755, both before the
    // umask.
    const mode_t mode = i < modes.size() ? static_cast<mode_t>(modes[i] & 07777) : 0755;
    // EEXIST is no failure: the open below decides whether what stands there is a folder. One that
    // existed keeps its own mode.
    if (::mkdirat(current->descriptor(), name.c_str(), mode) != 0 && errno != EEXIST) return system_error(errno);
    // Without O_DIRECTORY, so that a link of that name (even one to a folder) is refused
    // as a link, and anything else that is no folder as such.
    Result<OpenedFile> next = open_no_follow(current->descriptor(), name, O_RDONLY);
    if (!next) return next;
    if (next->kind() != OpenedKind::kDirectory) return system_error(ENOTDIR);
    // Closes the parent's descriptor, so a deep walk does not pile up open folders.
    current = std::move(next);
  }
  return current;
}

Result<unsigned> permission_bits_of(const OpenedFile& file) {
  struct stat st {};
  if (::fstat(file.descriptor(), &st) != 0) return system_error(errno);
  // The mask drops the file type: 0100644 gives 0644.
  return static_cast<unsigned>(st.st_mode & 07777);
}

Result<void> narrow_permission_bits(const OpenedFile& file, unsigned allowed) {
  Result<unsigned> now = permission_bits_of(file);
  if (!now) return now.failure();
  // Bits 0664 with 0640 allowed leave 0024 to remove, so 0640 is set. Bits 0600 with 0644 allowed
  // leave nothing, and without an fchmod another user's file causes no error here.
  if ((*now & ~allowed) == 0) return {};
  if (::fchmod(file.descriptor(), static_cast<mode_t>(*now & allowed)) != 0) return system_error(errno);
  return {};
}

Result<FileIdentity> replace_file_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                     const CopyRights* rights) {
  if (auto refusal = refuse_name(folder, name)) return *refusal;
  if (internal::io_fault("replace", child_path(folder, name))) return Error(std::string(internal::kSimulatedFailure));
  return internal::write_through_scratch(
      {.folder = folder.descriptor(),
       .name = name,
       .bytes = bytes,
       .rights = rights,
       .seam_path = child_path(folder, name)});
}

StagedFile::StagedFile(Descriptor folder, std::unique_ptr<internal::WrittenScratch> written)
    : folder_(std::move(folder)), written_(std::move(written)) {}
// Defaulted here and not in the header, where WrittenScratch is only declared and its unique_ptr
// could not be destroyed.
StagedFile::StagedFile(StagedFile&& other) noexcept = default;
// The written scratch goes first, while the folder it names is still open.
StagedFile::~StagedFile() { written_.reset(); }

// Needs a staged file that was not moved from: a move leaves `written_` null, here and in
// put_in_place.
FileIdentity StagedFile::identity() const { return written_->identity(); }

Result<FileIdentity> StagedFile::put_in_place() { return written_->place(); }

Result<StagedFile> stage_file_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                 StagedName rule, const CopyRights* rights) {
  if (auto refusal = refuse_name(folder, name)) return *refusal;
  if (internal::io_fault("replace", child_path(folder, name))) return Error(std::string(internal::kSimulatedFailure));
  Descriptor own(::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!own.is_open()) return system_error(errno);
  // Works on the duplicate, which outlives the caller's folder. Being declared after `own`, the
  // result is also destroyed before it on an early return.
  Result<internal::WrittenScratch> written = internal::write_scratch(
      {.folder = own.fd(),
       .name = name,
       .bytes = bytes,
       .rights = rights,
       .rename = rule == StagedName::kNewOnly ? internal::RenameRule::kNoReplace : internal::RenameRule::kReplace,
       .seam_path = child_path(folder, name)});
  if (!written) return written.failure();
  return StagedFile(std::move(own), std::make_unique<internal::WrittenScratch>(std::move(written).value()));
}

Result<bool> remove_scratch_leftovers_in(const OpenedFile& folder,
                                         const std::function<bool(std::string_view name)>& ours) {
  // No entry name is given here, so the folder's kind is all there is to check.
  if (folder.kind() != OpenedKind::kDirectory) return system_error(EINVAL);
  return internal::remove_scratch_leftovers(folder.descriptor(), ours);
}

}  // namespace tarvo::platform
