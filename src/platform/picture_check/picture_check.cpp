/*
 * Checks the file's size first, then picks a walk by the leading bytes: the JPEG walk after SOI,
 * the PNG walk after its signature. Both walks go on from where the one shared reader stands. The
 * walk's verdict is returned as it is, and verdict_text turns a verdict into words.
 */
#include "platform/picture_check/picture_check.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/picture_check/jpeg_walk.h"
#include "platform/picture_check/png_walk.h"
#include "platform/picture_check/reader.h"

using picture_check::kJpegStart;
using picture_check::kPngSignature;

PictureVerdict look_at_picture(const char* file_name) {
  std::error_code error;
  // The error_code overload reports a missing file through error instead of throwing.
  const std::uintmax_t size = std::filesystem::file_size(file_name, error);
  if (error) {
    return PictureVerdict::kUnreadable;
  }
  if (size > kPictureFileMax) {
    return PictureVerdict::kFileTooLarge;
  }
  std::FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) {
    return PictureVerdict::kUnreadable;
  }
  picture_check::Reader in(file);
  unsigned char start[sizeof kPngSignature];
  // Stands for a file that matches neither start.
  PictureVerdict verdict = PictureVerdict::kFits;
  // The two bytes read here stay in start, so the PNG branch reads only the rest of the signature
  // behind them and compares the whole.
  if (in.read(start, sizeof kJpegStart) && std::memcmp(start, kJpegStart, sizeof kJpegStart) == 0) {
    verdict = picture_check::look_at_jpeg(in);
  } else if (in.read(start + sizeof kJpegStart, sizeof start - sizeof kJpegStart) &&
             std::memcmp(start, kPngSignature, sizeof start) == 0) {
    verdict = picture_check::look_at_png(in, size);
  }
  std::fclose(file);
  return verdict;
}

const char* verdict_text(PictureVerdict verdict) {
  switch (verdict) {
    case PictureVerdict::kFits:
      return "within the limits";
    case PictureVerdict::kUnreadable:
      return "the file cannot be read";
    case PictureVerdict::kFileTooLarge:
      return "the file is larger than any picture the game takes";
    case PictureVerdict::kSideTooLarge:
      return "the picture is too large";
    case PictureVerdict::kBrokenHeader:
      return "the PNG header is broken";
    case PictureVerdict::kChunkPastEnd:
      return "a PNG chunk runs past the end of the file";
    case PictureVerdict::kImageDataTooLong:
      return "the PNG holds more image data than its pixels need";
    case PictureVerdict::kTooManyScans:
      return "the JPEG holds too many scans";
    case PictureVerdict::kPrintColours:
      return "the JPEG is in print colours (CMYK)";
  }
  // Reached only by a value that is no enumerator.
  return "";
}
