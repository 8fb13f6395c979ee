// IMG_Load for Windows over libpng and libjpeg-turbo. Both libraries report
// errors by longjmp back to the decoding function, so each decoder keeps
// only plain pointers across the jump and frees them on both paths. The
// game looks at every picture before it loads it
// (platform/picture_check/picture_check.h); this holds to the same limits
// for whatever that look lets through.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "SDL_image.h"
#include "platform/picture_check/picture_check.h"

// After <cstdio>: libjpeg's headers want FILE and size_t declared first,
// and jerror.h wants jpeglib.h, so their order is kept as it stands.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

namespace {
// Also well within SDL 1.2's 16-bit pitch and int-sized surfaces.
bool fits_limit(unsigned long width, unsigned long height) {
  return width > 0 && height > 0 && width <= kPictureSideMax && height <= kPictureSideMax;
}

// No chunk that the loader reads comes near this (a palette is 768 bytes);
// the picture's data is streamed through zlib, not held whole.
constexpr png_alloc_size_t kPngChunkMax = 1 << 20;

// What libjpeg needs for the largest picture within the limit: a
// progressive one keeps every coefficient, 2 bytes a sample, and 4096 by
// 4096 with three full-size channels takes 96 MiB. Beyond this it fails
// instead of allocating.
constexpr long kJpegMemoryMax = 160L << 20;

SDL_Surface* new_surface(unsigned width, unsigned height, int channels) {
  // Bytes in memory order R, G, B (and A), as the decoders write them.
  const Uint32 alpha = channels == 4 ? 0xff000000u : 0;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(width), static_cast<int>(height),
                              channels * 8, 0x000000ffu, 0x0000ff00u, 0x00ff0000u, alpha);
}

struct Bytes {
  const unsigned char* data;
  size_t size;
  size_t at;
};

// What load_png's setjmp gives when the last row is in.
constexpr int kPngWhole = 2;

struct PngInput {
  Bytes* bytes;
  png_uint_32 height;  // 0 until the rows are read
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
  PngInput* in = static_cast<PngInput*>(png_get_io_ptr(png));
  // Once the last row of the last pass is in, libpng would go on to inflate
  // the rest of the image data only to warn that there is too much of it:
  // a few megabytes can inflate to gigabytes. The picture is whole: stop.
  if (in->height > 0 &&
      (png_get_current_pass_number(png) >= 7 || png_get_current_row_number(png) >= in->height)) {
    png_longjmp(png, kPngWhole);
  }
  Bytes* bytes = in->bytes;
  if (bytes->size - bytes->at < count) {
    png_error(png, "the picture is cut short");
  }
  std::memcpy(out, bytes->data + bytes->at, count);
  bytes->at += count;
}

void png_failed(png_structp png, png_const_charp message) {
  SDL_SetError("PNG: %s", message);
  png_longjmp(png, 1);
}

void png_warned(png_structp /*png*/, png_const_charp /*message*/) {}

SDL_Surface* load_png(Bytes* bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  if (png == nullptr) {
    SDL_SetError("PNG: out of memory");
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    SDL_SetError("PNG: out of memory");
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  SDL_Surface* volatile surface = nullptr;
  png_bytep* volatile rows = nullptr;
  PngInput in{bytes, 0};
  switch (setjmp(png_jmpbuf(png))) {
    case 0:
      break;
    case kPngWhole:
      std::free(rows);
      png_destroy_read_struct(&png, &info, nullptr);
      return surface;
    default:
      std::free(rows);
      SDL_FreeSurface(surface);
      png_destroy_read_struct(&png, &info, nullptr);
      return nullptr;
  }
  png_set_read_fn(png, &in, read_png_bytes);
  // A header beyond the limit fails as it is read, and so does any chunk
  // whose data claims more than a chunk can need. The ancillary chunks,
  // which the game has no use for (text, colour profiles, Exif and the
  // like), are skipped unread rather than kept; tRNS and the palette stay.
  png_set_user_limits(png, kPictureSideMax, kPictureSideMax);
  png_set_chunk_malloc_max(png, kPngChunkMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Every colour type becomes 8-bit RGB, with alpha where the picture has
  // any: an alpha channel, or transparent entries of its palette or grey.
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_tRNS_to_alpha(png);
  }
  if (depth == 16) {
    png_set_strip_16(png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) || !fits_limit(width, height)) {
    png_error(png, "the picture is too large");
  }
  surface = new_surface(width, height, channels);
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (surface == nullptr || rows == nullptr) {
    png_error(png, "out of memory");
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = static_cast<png_bytep>(surface->pixels) + size_t{y} * surface->pitch;
  }
  in.height = height;
  // Returns only where libpng, past the last row, found nothing more to
  // read; otherwise read_png_bytes ends it with the picture whole.
  png_read_image(png, rows);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return surface;
}

struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void jpeg_failed(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, message);
  SDL_SetError("JPEG: %s", message);
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// libjpeg decodes every scan whole before the next, whatever it holds: a
// scan of a few bytes costs a pass over every block of the picture. Called
// for every row of blocks that it reads, this ends the picture at the first
// scan beyond the limit, as libjpeg-turbo advises for files not trusted.
void jpeg_progressed(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kPictureScanMax) {
    SDL_SetError("JPEG: more than %d scans", kPictureScanMax);
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
  }
}

// A picture whose data ends early is a broken one, though libjpeg would
// draw the rest grey: the file is cut short, or its data meets a marker
// (the end of the picture, say) before its last block. A well-formed
// picture never raises either; other warnings are libjpeg's business.
void jpeg_said(j_common_ptr cinfo, int level) {
  if (level < 0 &&
      (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) {
    jpeg_failed(cinfo);
  }
}

SDL_Surface* load_jpeg(Bytes* in) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpeg_failed;
  errors.base.emit_message = jpeg_said;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = jpeg_progressed;
  SDL_Surface* volatile surface = nullptr;
  if (setjmp(errors.jump) != 0) {
    SDL_FreeSurface(surface);
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  cinfo.mem->max_memory_to_use = kJpegMemoryMax;
  jpeg_mem_src(&cinfo, in->data, static_cast<unsigned long>(in->size));
  jpeg_read_header(&cinfo, TRUE);
  // Before jpeg_start_decompress, which allocates for the whole picture.
  if (!fits_limit(cinfo.image_width, cinfo.image_height)) {
    SDL_SetError("JPEG: the picture is too large");
    std::longjmp(errors.jump, 1);
  }
  // Print colours, which the desktop's SDL_image draws with red for blue
  // and no black: refused on every platform alike.
  if (cinfo.num_components == 4) {
    SDL_SetError("JPEG: the picture is in print colours (CMYK)");
    std::longjmp(errors.jump, 1);
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    SDL_SetError("JPEG: the picture is not in colour");
    std::longjmp(errors.jump, 1);
  }
  surface = new_surface(cinfo.output_width, cinfo.output_height, 3);
  if (surface == nullptr) {
    SDL_SetError("JPEG: out of memory");
    std::longjmp(errors.jump, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row =
        static_cast<JSAMPROW>(surface->pixels) + size_t{cinfo.output_scanline} * surface->pitch;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return surface;
}

// The whole file, or null; the caller frees it. Its size is learnt first:
// a file larger than any picture within the limits is refused before any
// of it is read, and no more than that size is read.
unsigned char* read_file(const char* name, size_t* size) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(name, error);
  if (error) {
    SDL_SetError("Couldn't open %s", name);
    return nullptr;
  }
  if (length > kPictureFileMax) {
    SDL_SetError("%s is larger than any picture", name);
    return nullptr;
  }
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) {
    SDL_SetError("Couldn't open %s", name);
    return nullptr;
  }
  // A byte more than the size, so that an empty file has a buffer too.
  auto* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1));
  size_t used = 0;
  if (data != nullptr) {
    used = std::fread(data, 1, static_cast<size_t>(length), f);
  }
  const bool failed = data == nullptr || std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    // A file that does not fit in memory is no picture of ours.
    std::free(data);
    SDL_SetError("Couldn't read %s", name);
    return nullptr;
  }
  *size = used;
  return data;
}
}  // namespace

extern "C" SDL_Surface* IMG_Load(const char* file) {
  if (file == nullptr) {
    SDL_SetError("no file named");
    return nullptr;
  }
  size_t size = 0;
  unsigned char* data = read_file(file, &size);
  if (data == nullptr) {
    return nullptr;
  }
  Bytes in{data, size, 0};
  SDL_Surface* surface = nullptr;
  if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
    surface = load_png(&in);
  } else if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
    surface = load_jpeg(&in);
  } else {
    SDL_SetError("Unsupported image format");
  }
  std::free(data);
  return surface;
}
