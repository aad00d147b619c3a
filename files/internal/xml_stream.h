// Walking an XML member of an Office document as it is unpacked, so that the text
// readers need memory for a few pieces, never for the member: the reader's pieces are
// joined into runs of whole characters, checked as strict UTF-8 on the way, and handed
// to a walker, which takes what it can and leaves a few bytes (a marker cut in two) for
// the next run. A walker that looks for several fixed markers finds them with
// MarkerScan, in order of position, without searching the run once per marker found.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "zip/archive_reader.h"

namespace tarvo::files::internal {

// Worded like the text-file read of read_file, so both failures read alike.
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

class XmlWalker {
 public:
  virtual ~XmlWalker() = default;
  // Takes the next run of the member's text, which begins with whatever the last call
  // left, and answers how many of its bytes it has dealt with; the rest comes again at
  // the start of the next run. With `last`, the run is the member's end and must be
  // taken whole. A run always ends between two characters.
  virtual size_t take(std::string_view run, bool last) = 0;
};

// Reads `member` of `archive` through `walker`. Errors: the reader's text (the member
// is damaged, too large, …); kNotUtf8 when the member was read whole but is not valid
// UTF-8. The walker may have seen part of the text before either: its result then
// counts for nothing.
Result<void> walk_xml_member(const zip::Archive& archive, const zip::Member& member, XmlWalker& walker);

// The places of a few fixed markers in one run, reported in order of position, each
// occurrence once, also one inside another (a ">" that ends a longer marker). No marker
// may begin with another. Near the end of a run that is not the last, markers are
// reported only where they cannot be cut off by the run's end; `end()` then says how far
// the run is dealt with: the walker keeps its text up to there and leaves the rest.
class MarkerScan {
 public:
  MarkerScan(std::string_view run, bool last, std::initializer_list<std::string_view> markers);

  struct Hit {
    size_t marker;  // position in the list given
    size_t at;      // where it begins in the run
  };
  // The first marker that begins at or after `from`, or nothing.
  std::optional<Hit> next(size_t from);
  // Where the walker stops: past every marker reported, between two characters.
  size_t end() const { return bound_; }

 private:
  std::string_view run_;
  std::vector<std::string_view> markers_;
  std::vector<size_t> next_at_;  // each marker's next place found so far (npos: none left)
  size_t bound_;
};

}  // namespace tarvo::files::internal
