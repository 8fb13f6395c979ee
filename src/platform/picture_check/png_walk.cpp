#include "platform/picture_check/png_walk.h"

#include <cstring>

#include "platform/picture_check/image_data.h"
#include "platform/picture_check/inflated_size.h"

namespace picture_check {
namespace {
// Bits a pixel for a colour type and depth that PNG allows, else 0.
int png_bits_per_pixel(int colour, int depth) {
  const bool low = depth == 1 || depth == 2 || depth == 4;
  switch (colour) {
    case 0:  // grey
      return low || depth == 8 || depth == 16 ? depth : 0;
    case 3:  // palette
      return low || depth == 8 ? depth : 0;
    case 2:  // RGB
      return depth == 8 || depth == 16 ? 3 * depth : 0;
    case 4:  // grey and alpha
      return depth == 8 || depth == 16 ? 2 * depth : 0;
    case 6:  // RGBA
      return depth == 8 || depth == 16 ? 4 * depth : 0;
    default:
      return 0;
  }
}

}  // namespace

PictureVerdict look_at_png(Reader& in, std::uint64_t size) {
  unsigned char header[8 + 13 + 4];
  if (!in.read(header, sizeof header) || big_endian(header, 4) != 13 ||
      std::memcmp(header + 4, "IHDR", 4) != 0) {
    return PictureVerdict::kBrokenHeader;
  }
  const unsigned char* fields = header + 8;
  const std::uint32_t width = big_endian(fields, 4);
  const std::uint32_t height = big_endian(fields + 4, 4);
  if (!picture_side_fits(width) || !picture_side_fits(height)) {
    return PictureVerdict::kSideTooLarge;
  }
  const int bits = png_bits_per_pixel(fields[9], fields[8]);
  const int interlace = fields[12];
  if (bits == 0 || interlace > 1) {
    return PictureVerdict::kBrokenHeader;
  }
  const std::uint64_t raw = png_raw_size(width, height, bits, interlace == 1);
  const std::uint64_t data_max = deflate_bound(raw);
  std::uint64_t data = 0;
  std::uint64_t at = sizeof kPngSignature + sizeof header;
  std::uint64_t first_data = 0;  // where the first IDAT chunk is, if any
  std::uint32_t first_length = 0;
  while (at < size) {
    unsigned char chunk[8];
    if (!in.read(chunk, sizeof chunk)) {
      return PictureVerdict::kChunkPastEnd;
    }
    const std::uint32_t length = big_endian(chunk, 4);
    // Its length, type, data and CRC.
    if (at + 12 + length > size) {
      return PictureVerdict::kChunkPastEnd;
    }
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
      break;
    }
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
      if (first_data == 0) {
        first_data = at;
        first_length = length;
      }
      data += length;
      if (data > data_max) {
        return PictureVerdict::kImageDataTooLong;
      }
    }
    in.skip(std::uint64_t{length} + 4);
    at += 12 + std::uint64_t{length};
  }
  if (first_data == 0) {
    return PictureVerdict::kFits;
  }
  // Within the bound, a stream can still inflate a thousandfold, and
  // libpng inflates all of it, past the last row, to warn that there is too
  // much. A little too much still plays; as much again as the rows is the
  // most that is inflated in vain.
  in.seek(first_data + 8);
  ImageData stream(in, first_length);
  if (inflated_size(stream, 2 * raw) == Inflated::kBeyond) {
    return PictureVerdict::kImageDataTooLong;
  }
  return PictureVerdict::kFits;
}

}  // namespace picture_check

std::uint64_t png_raw_size(std::uint32_t width, std::uint32_t height, int bits_per_pixel,
                           bool interlaced) {
  auto rows = [&](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
    return w == 0 || h == 0 ? 0 : h * (1 + (w * bits_per_pixel + 7) / 8);
  };
  if (!interlaced) {
    return rows(width, height);
  }
  // Adam7: each pass's first column and row, and its steps.
  constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& pass : kPasses) {
    const std::uint64_t w =
        width > std::uint32_t(pass[0]) ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
    const std::uint64_t h =
        height > std::uint32_t(pass[1]) ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
    total += rows(w, h);
  }
  return total;
}
