// One look at a picture file before it is decoded: its size, and for a PNG
// or a JPEG the header and the layout of its parts, held to what a picture
// the game can use may need, so that no file makes a decoder take much time
// or memory. It reads the file once, front to back, and keeps none of it. A
// picture that passes may still fail to decode; other formats are left to
// the decoder. The platform's build says whether the game looks at run time
// (cmake/platform/): the web's build looks at the pictures it packs instead.
#pragma once

#include <cstdint>

// The widest and highest picture the game takes: far beyond any picture a
// 480 by 640 game draws, and small enough that decoding one takes at most a
// few hundred megabytes and a moment.
inline constexpr int kPictureSideMax = 4096;

// A side of 1 to kPictureSideMax pixels.
constexpr bool picture_side_fits(std::uint64_t side) { return side > 0 && side <= kPictureSideMax; }

// The most scans a JPEG may hold. An encoder writes about ten for a
// progressive one (libjpeg: 10 in colour, 6 in grey, 18 for RGB), one a
// channel for a sequential one; each scan is a pass over every block of the
// picture, about 30 ms at the largest side, so that these take a second.
inline constexpr int kPictureScanMax = 32;

// What deflate may make of n bytes at worst: zlib's bound for any of its
// settings (fixed codes on bytes that do not compress take 9 bits for 8),
// with the 6 bytes of the zlib stream around the data.
constexpr std::uint64_t deflate_bound(std::uint64_t n) {
  return n + ((n + 7) >> 3) + ((n + 63) >> 6) + 5 + 6;
}

// The largest file that a picture within the side limit can need: a PNG of
// 16 bits a channel with alpha whose rows do not compress, with 16 MiB for
// the chunks around its data (a colour profile, Exif, text). A JPEG at the
// limit needs less: full colour at the best quality, of noise, is 70 MB.
inline constexpr std::uint64_t kPictureFileMax =
    deflate_bound(std::uint64_t{kPictureSideMax} * (1 + kPictureSideMax * 8)) + (16u << 20);

enum class PictureVerdict {
  kFits,              // within every limit, or a format that the look leaves to the decoder
  kUnreadable,        // it cannot be opened, or its size not learnt
  kFileTooLarge,      // larger than kPictureFileMax
  kSideTooLarge,      // a side of 0, or beyond kPictureSideMax
  kBrokenHeader,      // a PNG header that no decoder takes
  kChunkPastEnd,      // a PNG chunk that claims more than the file holds
  kImageDataTooLong,  // a PNG's image data beyond the deflate bound of its rows
  kTooManyScans,      // a JPEG of more than kPictureScanMax scans
  kPrintColours,      // a JPEG of four channels (CMYK or YCCK)
};

// On the web, a stand-in that lets every file through
// (src/platform/web/picture_check.cpp), and no verdict_text.
PictureVerdict look_at_picture(const char* file_name);
const char* verdict_text(PictureVerdict verdict);  // a few words, for the tools and tests

// The bytes of a PNG's rows as its decoder inflates them, each with its
// filter byte, over Adam7's seven passes when interlaced.
std::uint64_t png_raw_size(std::uint32_t width, std::uint32_t height, int bits_per_pixel,
                           bool interlaced);
