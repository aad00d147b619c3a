// The four compression methods as streams: unpacking a member's data under a running size
// limit, and packing an entry's data piece by piece while it is written. The codec
// libraries (zlib, libbz2, libzstd) are seen only here. Texts returned are the codec's
// own words in German, without the member's name, which the callers add.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::zip::internal {

enum class UnpackStatus { ok, too_large, damaged };

// Appends the unpacked form of `packed` (data in `method`, one of the supported four) to
// `out`. The output is produced in pieces of a fixed size and never grows past `limit`
// bytes: the first piece that would take it further ends the call with too_large, so a
// member that inflates without bound costs at most `limit` bytes plus one piece.
// `size_hint` (the size the member declares, at most `limit`) only guides the first
// reservation. On damaged, `detail` holds the codec's complaint.
UnpackStatus unpack(uint16_t method, std::string_view packed, uint64_t size_hint, uint64_t limit, std::string& out,
                    std::string& detail);

// One entry's packing stream at the method's default level (deflate 6, bzip2 blocks of
// 900 kB, Zstandard 3). Errors: "Komprimierung nicht moeglich: {}" with the codec's words.
class Packer {
 public:
  explicit Packer(uint16_t method);
  ~Packer();
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  // Prepares the codec; call once before feed.
  Result<void> start();
  // Packs `data` and appends whatever the codec releases to `out`.
  Result<void> feed(std::string_view data, std::string& out);
  // Ends the stream and appends the rest to `out`; the packer is spent afterwards.
  Result<void> finish(std::string& out);

 private:
  struct State;
  uint16_t method_;
  std::unique_ptr<State> state_;
};

}  // namespace tarvo::zip::internal
