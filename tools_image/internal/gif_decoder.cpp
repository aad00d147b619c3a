// GIF through giflib: the logical screen's size, and the first frame drawn onto a
// transparent canvas of that size. Records are read one by one up to the first image,
// so the later frames of an animation are never decoded (giflib's DGifSlurp would hold
// them all).

#include <cstring>
#include <memory>

#include "tools_image/internal/codec_libraries.h"
#include "tools_image/internal/codecs.h"

namespace tarvo::tools_image::internal {
namespace {

// A read position over the caller's bytes, which it does not own. giflib keeps a pointer to it, so
// it must stay in place as long as the GIF handle is in use.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// giflib's input callback. At the end of the data it hands over fewer bytes than asked, which
// giflib treats as a read error. pos never passes size, so the subtraction cannot wrap.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(length), source->size - source->pos);
  std::memcpy(out, source->data + source->pos, n);
  source->pos += n;
  return static_cast<int>(n);
}

struct CloseGif {
  void operator()(GifFileType* gif) const {
    // Closing happens in a destructor, which has nowhere to report a failure.
    int ignored = 0;
    giflib().DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;

Error gif_error(int code) {
  const char* text = giflib().GifErrorString(code);
  // giflib gives null for codes it does not know, and a null must not reach the message.
  return Error(text ? text : "GIF decoding failed");
}

Result<GifHandle> open_gif(Source* source) {
  int code = 0;
  GifFileType* gif = giflib().DGifOpen(source, read_bytes, &code);
  // Without a GifFileType there is no Error field to read, so the reason comes through code.
  if (gif == nullptr) return gif_error(code);
  return GifHandle(gif);
}

// Skips extension records up to the first image descriptor; gives the transparent
// colour index of the last graphic control block seen (-1: none).
Result<int> skip_to_first_image(GifFileType* gif) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type;
    if (giflib().DGifGetRecordType(gif, &type) == GIF_ERROR) return gif_error(gif->Error);
    if (type == IMAGE_DESC_RECORD_TYPE) return transparent;
    if (type == TERMINATE_RECORD_TYPE) return Error("GIF holds no image");
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (giflib().DGifGetExtension(gif, &code, &block) == GIF_ERROR) return gif_error(gif->Error);
    // block[0] is the length of the sub-block and its data starts at block + 1; a graphic control
    // block needs four bytes.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock control;
      if (giflib().DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    // The remaining sub-blocks must be read up to the null that ends them, or the next record type
    // would be taken from the middle of this extension.
    while (block != nullptr) {
      if (giflib().DGifGetExtensionNext(gif, &block) == GIF_ERROR) return gif_error(gif->Error);
    }
  }
}

}  // namespace

// Opening already reads the logical screen, so a file without any image still gives its size.
Result<Dimensions> gif_dimensions(std::string_view bytes) {
  Source source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  auto gif = open_gif(&source);
  if (!gif) return Error(gif.error());
  return Dimensions{static_cast<uint32_t>((*gif)->SWidth), static_cast<uint32_t>((*gif)->SHeight)};
}

Result<Picture> gif_decode(std::string_view bytes, uint64_t max_buffer_bytes) {
  // Declared before the handle, so that it is destroyed after giflib has closed.
  Source source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  auto opened = open_gif(&source);
  if (!opened) return Error(opened.error());
  GifFileType* gif = opened->get();
  const auto width = static_cast<uint32_t>(gif->SWidth);
  const auto height = static_cast<uint32_t>(gif->SHeight);
  // The ceiling applies to the whole canvas, not the frame, at four bytes per pixel: 100 x 50
  // needs 20000.
  if (auto fits = check_buffer_ceiling(picture_bytes(width, height, Layout::rgba, 8), max_buffer_bytes); !fits) {
    return Error(fits.error());
  }

  auto transparent = skip_to_first_image(gif);
  if (!transparent) return Error(transparent.error());
  if (giflib().DGifGetImageDesc(gif) == GIF_ERROR) return gif_error(gif->Error);
  const GifImageDesc& frame = gif->Image;
  // A frame's own colour table takes precedence over the one shared by the file.
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr) return Error("GIF has no colour table");
  if (frame.Width <= 0 || frame.Height <= 0) return Error("GIF frame has no pixels");

  Picture picture = make_picture(width, height, Layout::rgba, 8);
  // Sized by the frame, which may be wider than the canvas.
  std::vector<GifByteType> line(static_cast<size_t>(frame.Width));
  // An interlaced frame delivers its rows in four passes.
  static constexpr int kStart[] = {0, 4, 2, 1};
  // For a height of 10 the passes deliver rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
  // 9.
  static constexpr int kStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kStart[pass] : 0;
    const int step = frame.Interlace ? kStep[pass] : 1;
    for (int row = start; row < frame.Height; row += step) {
      // Rows arrive strictly in sequence, so one that falls outside the canvas must still be read
      // before it is skipped.
      if (giflib().DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return gif_error(gif->Error);
      const int64_t y = int64_t{frame.Top} + row;
      if (y < 0 || y >= height) continue;
      uint8_t* out = picture.pixels.data() + static_cast<size_t>(y) * picture.row_bytes();
      for (int col = 0; col < frame.Width; ++col) {
        // The frame is clipped to the canvas: with width 10, Left 8 and four columns, the first
        // two land at 8 and 9 and the others are dropped.
        const int64_t x = int64_t{frame.Left} + col;
        const int index = line[static_cast<size_t>(col)];
        // Transparent pixels and indices beyond the table stay transparent.
        if (x < 0 || x >= width || index == *transparent || index >= colours->ColorCount) continue;
        const GifColorType& c = colours->Colors[index];
        uint8_t* px = out + static_cast<size_t>(x) * 4;
        px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue, px[3] = 255;
      }
    }
  }
  return picture;
}

}  // namespace tarvo::tools_image::internal
