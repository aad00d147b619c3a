/*
 * Runs zlib, libbz2 and libzstd as streams in loops of one shape: offer the codec input and a
 * fixed output buffer, pass on what it produced, and let its return code decide whether to go
 * round again. Unpacker::feed sets up its codec on the first call; Packer needs start, then feed
 * as often as there is data, then finish, and feed and finish share a run that differs only in
 * flush mode. Codec state lives in State between calls, and the destructors release it only after
 * a successful setup.
 */
#include "zip/internal/codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "zip/internal/compression_libraries.h"
#include "zip/method.h"

namespace tarvo::zip::internal {
namespace {

constexpr size_t kPiece = 256 * 1024;
// zlib and libbz2 count their input in unsigned int; larger inputs to pack go in slices.
constexpr size_t kMaxSlice = size_t{1} << 30;

const char* bzip2_error_text(int rc) {
  switch (rc) {
    case BZ_DATA_ERROR: return "bzip2-Daten beschaedigt";
    case BZ_DATA_ERROR_MAGIC: return "kein bzip2-Datenstrom";
    case BZ_MEM_ERROR: return "zu wenig Speicher";
    default: return "bzip2-Fehler";
  }
}

// zlib sets msg only for some errors, so the bare code is the fallback: -2 without a message gives
// "zlib-Fehler -2".
std::string zlib_error_text(int rc, const z_stream& zs) {
  if (zs.msg != nullptr) return zs.msg;
  return fmt::format("zlib-Fehler {}", rc);
}

}  // namespace

// Only the member for `method_` is used. The stream structs must keep their address, since zlib
// and libbz2 hold a pointer back to them; the heap allocation behind `state_` ensures that. Zeroed
// allocator fields select each library's default allocator.
struct Unpacker::State {
  z_stream zs{};
  bz_stream bs{};
  ZSTD_DCtx* dctx = nullptr;
  bool started = false;
  std::vector<char> piece = std::vector<char>(kPiece);
};

Unpacker::Unpacker(uint16_t method) : method_(method), state_(std::make_unique<State>()) {}

Unpacker::~Unpacker() {
  if (!state_->started) return;
  switch (method_) {
    case kDeflated: zlib().inflateEnd(&state_->zs); break;
    case kBzip2: bzip2().BZ2_bzDecompressEnd(&state_->bs); break;
    case kZstd: zstd().ZSTD_freeDCtx(state_->dctx); break;
    default: break;
  }
}

namespace {

using Step = Unpacker::Step;

// Each run below hands out what the codec produced before it looks at the codec's answer,
// so a stream that passes the caller's limit before it breaks is stopped, not damaged.
// A part whose input is used up asks for the next one (`more`); only after the last part
// does a codec that cannot go on mean the data ended early.

Step inflate_run(z_stream& zs, std::string_view input, bool last, std::vector<char>& piece,
                 const Unpacker::Take& take, std::string& detail) {
  // Parts are at most a few MiB, far below zlib's unsigned int.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  // Overwriting the previous input loses nothing, because `more` is returned only once avail_in
  // has reached 0.
  zs.avail_in = static_cast<uInt>(input.size());
  for (;;) {
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = static_cast<uInt>(piece.size());
    int rc = zlib().inflate(&zs, Z_NO_FLUSH);
    size_t produced = piece.size() - zs.avail_out;
    if (produced > 0 && !take(std::string_view(piece.data(), produced))) return Step::stopped;
    if (rc == Z_STREAM_END) return Step::done;
    // After the last part the loop goes on even with no input left: a truncated stream then makes
    // no progress, and the resulting Z_BUF_ERROR is reported below as an early end.
    if (rc == Z_OK) {
      if (zs.avail_in == 0 && !last) return Step::more;
      continue;
    }
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
      if (!last) return Step::more;
      detail = "unerwartetes Ende der Daten";
      return Step::damaged;
    }
    detail = zlib_error_text(rc, zs);
    return Step::damaged;
  }
}

Step bunzip2_run(bz_stream& bs, std::string_view input, bool last, std::vector<char>& piece,
                 const Unpacker::Take& take, std::string& detail) {
  bs.next_in = const_cast<char*>(input.data());
  bs.avail_in = static_cast<unsigned>(input.size());
  for (;;) {
    bs.next_out = piece.data();
    bs.avail_out = static_cast<unsigned>(piece.size());
    int rc = bzip2().BZ2_bzDecompress(&bs);
    size_t produced = piece.size() - bs.avail_out;
    if (produced > 0 && !take(std::string_view(piece.data(), produced))) return Step::stopped;
    if (rc == BZ_STREAM_END) return Step::done;
    if (rc != BZ_OK) {
      detail = bzip2_error_text(rc);
      return Step::damaged;
    }
    if (bs.avail_in == 0 && !last) return Step::more;
    // libbz2 answers BZ_OK without progress when the input ran out before the stream end.
    if (produced == 0 && bs.avail_in == 0) {
      // A round that used the last byte but still gave output does not end here, since libbz2 may
      // hold more of the block; only a round that yields nothing shows the data is short.
      detail = "unerwartetes Ende der Daten";
      return Step::damaged;
    }
  }
}

Step unzstd_run(ZSTD_DCtx* dctx, std::string_view input, bool last, std::vector<char>& piece,
                const Unpacker::Take& take, std::string& detail) {
  ZSTD_inBuffer in{input.data(), input.size(), 0};
  for (;;) {
    ZSTD_outBuffer o{piece.data(), piece.size(), 0};
    size_t rc = zstd().ZSTD_decompressStream(dctx, &o, &in);
    if (zstd().ZSTD_isError(rc)) {
      detail = zstd().ZSTD_getErrorName(rc);
      return Step::damaged;
    }
    if (o.pos > 0 && !take(std::string_view(piece.data(), o.pos))) return Step::stopped;
    // With bytes left after a frame's end (rc 0) neither return below applies, and the next round
    // decodes the following frame.
    bool input_done = in.pos == in.size;
    // rc 0: a frame ended and everything it held was flushed; more input means another frame.
    if (rc == 0 && input_done) return last ? Step::done : Step::more;
    // Room left in the piece means the codec had nothing more to flush. A piece filled to exactly
    // 262,144 bytes leaves that open, so the loop asks again without input.
    if (input_done && o.pos < o.size) {
      if (!last) return Step::more;
      detail = "unerwartetes Ende der Daten";
      return Step::damaged;
    }
  }
}

}  // namespace

Unpacker::Step Unpacker::feed(std::string_view input, bool last, const Take& take, std::string& detail) {
  State& s = *state_;
  if (!s.started) {
    switch (method_) {
      case kDeflated:
        // Negative window bits select raw deflate, without zlib header or checksum; -MAX_WBITS is
        // -15, a 32 KiB window. Version and struct size are what the inflateInit2 macro would pass
        // for zlib to check.
        if (zlib().inflateInit2_(&s.zs, -MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
          detail = "zlib nicht bereit";
          return Step::damaged;
        }
        break;
      case kBzip2:
        if (bzip2().BZ2_bzDecompressInit(&s.bs, 0, 0) != BZ_OK) {
          detail = "bzip2 nicht bereit";
          return Step::damaged;
        }
        break;
      case kZstd:
        s.dctx = zstd().ZSTD_createDCtx();
        if (s.dctx == nullptr) {
          detail = "zstd nicht bereit";
          return Step::damaged;
        }
        break;
      default:
        detail = fmt::format("Kompressionsmethode {} wird nicht unterstuetzt", method_);
        return Step::damaged;
    }
    s.started = true;
  }
  switch (method_) {
    case kDeflated: return inflate_run(s.zs, input, last, s.piece, take, detail);
    case kBzip2: return bunzip2_run(s.bs, input, last, s.piece, take, detail);
    // The setup above has turned away other methods, so this can only be kZstd.
    default: return unzstd_run(s.dctx, input, last, s.piece, take, detail);
  }
}

struct Packer::State {
  z_stream zs{};
  bz_stream bs{};
  ZSTD_CCtx* cctx = nullptr;
  bool started = false;
  bool finished = false;
  std::vector<char> piece = std::vector<char>(kPiece);
};

Packer::Packer(uint16_t method) : method_(method), state_(std::make_unique<State>()) {}

Packer::~Packer() {
  if (!state_->started) return;
  switch (method_) {
    case kDeflated: zlib().deflateEnd(&state_->zs); break;
    case kBzip2: bzip2().BZ2_bzCompressEnd(&state_->bs); break;
    case kZstd: zstd().ZSTD_freeCCtx(state_->cctx); break;
    default: break;
  }
}

// Must succeed before feed or finish, which use the codec without checking `started`. A second
// call would replace the stream without freeing the first.
Result<void> Packer::start() {
  State& s = *state_;
  switch (method_) {
    case kStored: break;
    case kDeflated:
      if (zlib().deflateInit2_(&s.zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                                   static_cast<int>(sizeof(z_stream))) != Z_OK)
        return Error("Komprimierung nicht moeglich: zlib nicht bereit");
      break;
    case kBzip2:
      if (bzip2().BZ2_bzCompressInit(&s.bs, 9, 0, 0) != BZ_OK) return Error("Komprimierung nicht moeglich: bzip2 nicht bereit");
      break;
    case kZstd:
      s.cctx = zstd().ZSTD_createCCtx();
      if (s.cctx == nullptr) return Error("Komprimierung nicht moeglich: zstd nicht bereit");
      zstd().ZSTD_CCtx_setParameter(s.cctx, ZSTD_c_compressionLevel, ZSTD_CLEVEL_DEFAULT);
      break;
    default: return Error(fmt::format("Kompressionsmethode {} wird nicht unterstuetzt", method_));
  }
  s.started = true;
  return {};
}

namespace {

// Appends output until the goal is met: all input taken for Z_NO_FLUSH, Z_STREAM_END for Z_FINISH.
// 2.5 GiB goes in as slices of 1, 1 and 0.5 GiB; `flush` is passed only with the last, since
// Z_FINISH tells zlib that no input follows.
Result<void> deflate_run(z_stream& zs, std::string_view data, int flush, std::vector<char>& piece, std::string& out) {
  size_t fed = 0;
  for (;;) {
    if (zs.avail_in == 0 && fed < data.size()) {
      size_t slice = std::min(data.size() - fed, kMaxSlice);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
      zs.avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    bool last_slice = fed == data.size();
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = static_cast<uInt>(piece.size());
    int rc = zlib().deflate(&zs, last_slice ? flush : Z_NO_FLUSH);
    // Z_BUF_ERROR is no failure here: it can come when the call before took all the input and
    // exactly filled the piece. Nothing is produced then, and the check below ends the loop.
    if (rc == Z_STREAM_ERROR) return Error("Komprimierung nicht moeglich: " + zlib_error_text(rc, zs));
    out.append(piece.data(), piece.size() - zs.avail_out);
    if (rc == Z_STREAM_END) return {};
    // Without Z_FINISH a call that left room in the output has taken all the input.
    if (flush == Z_NO_FLUSH && last_slice && zs.avail_in == 0 && zs.avail_out != 0) return {};
  }
}

Result<void> bzip2_run(bz_stream& bs, std::string_view data, int action, std::vector<char>& piece, std::string& out) {
  size_t fed = 0;
  for (;;) {
    if (bs.avail_in == 0 && fed < data.size()) {
      size_t slice = std::min(data.size() - fed, kMaxSlice);
      bs.next_in = const_cast<char*>(data.data() + fed);
      bs.avail_in = static_cast<unsigned>(slice);
      fed += slice;
    }
    // libbz2 wants the action kept once BZ_FINISH was given, and BZ_RUN until the last input.
    bool last_slice = fed == data.size();
    bs.next_out = piece.data();
    bs.avail_out = static_cast<unsigned>(piece.size());
    int rc = bzip2().BZ2_bzCompress(&bs, last_slice ? action : BZ_RUN);
    if (rc < 0) return Error(std::string("Komprimierung nicht moeglich: ") + bzip2_error_text(rc));
    out.append(piece.data(), piece.size() - bs.avail_out);
    if (rc == BZ_STREAM_END) return {};
    // BZ_RUN may end with the piece full: libbz2 keeps pending output for later calls, and
    // BZ_FINISH runs until BZ_STREAM_END has drained it.
    if (action == BZ_RUN && last_slice && bs.avail_in == 0) return {};
  }
}

Result<void> zstd_run(ZSTD_CCtx* cctx, std::string_view data, ZSTD_EndDirective mode, std::vector<char>& piece,
                      std::string& out) {
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  for (;;) {
    ZSTD_outBuffer o{piece.data(), piece.size(), 0};
    size_t rc = zstd().ZSTD_compressStream2(cctx, &o, &in, mode);
    if (zstd().ZSTD_isError(rc)) return Error(std::string("Komprimierung nicht moeglich: ") + zstd().ZSTD_getErrorName(rc));
    out.append(piece.data(), o.pos);
    // Ending a frame takes rc 0, meaning nothing is left to flush; while continuing, consumed
    // input is enough and the codec may hold output back.
    if (mode == ZSTD_e_end ? rc == 0 : in.pos == in.size) return {};
  }
}

}  // namespace

Result<void> Packer::feed(std::string_view data, std::string& out) {
  State& s = *state_;
  // More than a shortcut: without input BZ2_bzCompress makes no progress under BZ_RUN and answers
  // BZ_PARAM_ERROR, which would fail the call.
  if (data.empty()) return {};
  switch (method_) {
    case kStored: out.append(data); return {};
    case kDeflated: return deflate_run(s.zs, data, Z_NO_FLUSH, s.piece, out);
    case kBzip2: return bzip2_run(s.bs, data, BZ_RUN, s.piece, out);
    case kZstd: return zstd_run(s.cctx, data, ZSTD_e_continue, s.piece, out);
    default: return Error(fmt::format("Kompressionsmethode {} wird nicht unterstuetzt", method_));
  }
}

// With empty `data` the run passes the final flush on its first call, as 0 of 0 bytes remain to
// feed. An entry without data still becomes a complete stream, two bytes long for deflate. A
// second call appends nothing.
Result<void> Packer::finish(std::string& out) {
  State& s = *state_;
  if (s.finished) return {};
  s.finished = true;
  switch (method_) {
    case kStored: return {};
    case kDeflated: return deflate_run(s.zs, {}, Z_FINISH, s.piece, out);
    case kBzip2: return bzip2_run(s.bs, {}, BZ_FINISH, s.piece, out);
    case kZstd: return zstd_run(s.cctx, {}, ZSTD_e_end, s.piece, out);
    default: return Error(fmt::format("Kompressionsmethode {} wird nicht unterstuetzt", method_));
  }
}

}  // namespace tarvo::zip::internal
