// The four compression methods as streams: unpacking a member's data part by part as it is
// read, and packing an entry's data piece by piece while it is written. The codec
// libraries (zlib, libbz2, libzstd) are seen only here. Texts returned are the codec's
// own words in German, without the member's name, which the callers add.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::zip::internal {

// One member's data unpacked as a stream: its packed bytes go in part by part, as they
// are read, and the unpacked bytes come out in pieces of at most 256 KiB, so that neither
// needs to be held whole. The caller counts the output and stops it at its limit.
class Unpacker {
 public:
  enum class Step {
    more,     // every input byte was taken; the stream goes on with the next part
    done,     // the stream ended (bytes after its end are not looked at)
    stopped,  // `take` refused a piece
    damaged,  // the data is broken or ends early; `detail` holds the codec's complaint
  };
  using Take = std::function<bool(std::string_view piece)>;

  // `method` is one of the three packed methods (deflated, BZIP2, Zstandard).
  explicit Unpacker(uint16_t method);
  ~Unpacker();
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // Unpacks `input`, the next part of the packed data (`last` when nothing follows it,
  // possibly empty then), and hands each piece of output to `take`, which answers false
  // to stop. After done, stopped or damaged the unpacker is spent.
  Step feed(std::string_view input, bool last, const Take& take, std::string& detail);

 private:
  struct State;
  uint16_t method_;
  std::unique_ptr<State> state_;
};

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
