// The look at a picture before it is decoded, on files made byte by byte:
// each limit at its edge and one past it, and the game's loading refusing
// what the look refuses, pictures its decoder would take.
#include "platform/picture_check/picture_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/video.h"
#include "sdl_fixture.h"

namespace fs = std::filesystem;

namespace {
std::string be32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)};
}

std::string be16(std::uint32_t v) { return {char(v >> 8 & 0xff), char(v & 0xff)}; }

// Works bit by bit on the reflected polynomial, with the register starting at all ones and
// inverted at the end, so an empty string gives 0. The loop variable is unsigned char because a
// signed byte of 0x80 or more would spread its sign into the upper bits of crc.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) {
      crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
  }
  return ~crc;
}

// The length counts the data alone, while the CRC covers type and data. A chunk is therefore its
// data and 12 bytes more, and an empty IEND is 12 bytes long.
std::string chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

// IHDR holds 13 bytes: 4 and 4 for the sides, then five single ones. The sum starts with a string,
// so each char, the zeros too, is appended as one byte.
std::string header(std::uint32_t width, std::uint32_t height, int depth = 8, int colour = 0,
                   int interlace = 0) {
  return chunk("IHDR", be32(width) + be32(height) + char(depth) + char(colour) + '\0' + '\0' +
                           char(interlace));
}

// A PNG of grey rows: the header, the image data in the chunks given, IEND.
std::string png(std::uint32_t width, std::uint32_t height, const std::vector<std::string>& data,
                int interlace = 0) {
  std::string file = kSignature + header(width, height, 8, 0, interlace);
  for (const std::string& part : data) {
    file += chunk("IDAT", part);
  }
  return file + chunk("IEND", "");
}

// Reducing at each step keeps both sums below 65521, so they fit 16 bits each and b << 16 | a does
// not overlap. Over zero bytes a stays 1 and b counts them, which is how zeros gets its checksum
// without a pass over the data.
std::string adler32(const std::string& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return be32(b << 16 | a);
}

// A zlib stream holding bytes in stored blocks, as they are.
std::string stored(const std::string& bytes) {
  std::string out = "\x78\x01";
  std::size_t at = 0;
  // The loop runs its body first so that empty input still yields one last block of length 0.
  // 65536 bytes make two blocks, of 65535 and 1, because the length field has 16 bits.
  do {
    const std::size_t length = std::min<std::size_t>(bytes.size() - at, 65535);
    const bool last = at + length == bytes.size();
    out += char(last ? 1 : 0);
    out += char(length & 0xff);
    out += char(length >> 8);
    out += char(~length & 0xff);
    out += char(~length >> 8 & 0xff);
    out += bytes.substr(at, length);
    at += length;
  } while (at < bytes.size());
  return out + adler32(bytes);
}

// A zlib stream of count zero bytes in one block of deflate's fixed codes:
// a literal zero, then matches of 258 one byte back, then literals.
std::string zeros(std::uint64_t count) {
  std::string out = "\x78\x01";
  std::uint32_t bits = 0;
  int held = 0;
  // Fills each output byte from its lowest bit and writes it out when eight are held. The flag
  // only chooses the order in which the bits of value are taken.
  auto put = [&](std::uint32_t value, int length, bool code) {
    for (int i = 0; i < length; ++i) {
      // Codes go highest bit first, other fields lowest bit first.
      const std::uint32_t bit = code ? value >> (length - 1 - i) & 1 : value >> i & 1;
      bits |= bit << held;
      if (++held == 8) {
        out += char(bits);
        bits = 0;
        held = 0;
      }
    }
  };
  put(1, 1, false);  // the last block
  put(1, 2, false);  // fixed codes
  std::uint64_t left = count;
  auto literal = [&] {
    put(0x30, 8, true);
    --left;
  };
  // A match copies bytes already written, so one literal has to come first. For 600 zeros that is
  // 1 literal, 2 matches covering 516, and 83 literals.
  if (left > 0) {
    literal();
  }
  while (left >= 258) {
    // Neither code carries extra bits, so 13 bits stand for 258 zeros. This is what lets a
    // gigabyte shrink to under 7 million bytes.
    put(0xc5, 8, true);  // length 258
    put(0, 5, true);     // distance 1
    left -= 258;
  }
  while (left > 0) {
    literal();
  }
  put(0, 7, true);  // the end of the block
  if (held > 0) {
    out += char(bits);
  }
  // Adler-32 of count zeros.
  return out + be32(static_cast<std::uint32_t>(count % 65521) << 16 | 1);
}

// A JPEG's markers alone, without the tables a decoder needs: SOI, a frame
// header, scans of one channel whose data holds a stuffed 0xff, a restart
// marker and fill bytes, and EOI.
std::string jpeg(std::uint32_t width, std::uint32_t height, int channels, int scans,
                 char frame = '\xc2') {
  std::string file = "\xff\xd8";
  // The segment length counts itself: 2 for the length, 1 for the precision, 2 and 2 for the
  // sides, 1 for the channel count, then 3 a channel. Height comes before width. be16 keeps 16
  // bits, so a side above 65535 would wrap.
  file += std::string("\xff") + frame + be16(8 + 3 * channels) + '\x08' + be16(height) +
          be16(width) + char(channels);
  for (int c = 0; c < channels; ++c) {
    file += std::string{char(c + 1), '\x11', '\0'};
  }
  for (int i = 0; i < scans; ++i) {
    file += std::string("\xff\xda") + be16(8) + std::string("\x01\x01\x00\x00\x3f\x00", 6);
    // ff 00 and ff d0 must not be taken for the end of the scan's data, and the two closing 0xff
    // run on into the next marker's own, so counting scans means skipping fill.
    file += std::string("\x12\xff\x00\x34\xff\xd0\x56\xff\xff", 9);
  }
  return file + "\xff\xd9";
}

// Owns a scratch directory and deletes it on destruction, so the paths from write are good only
// while the Folder lives. The process id and a counter keep names apart between test processes and
// between Folders of one process.
class Folder {
 public:
  Folder() {
    static int made = 0;
    dir_ = fs::temp_directory_path() /
           ("kelvora-picture-check-" + std::to_string(getpid()) + "-" + std::to_string(made++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Folder() { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  fs::path dir_;
};

struct Case {
  const char* what;
  std::string file;
  PictureVerdict verdict;
};

void expect_verdicts(const std::vector<Case>& cases) {
  Folder folder;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.write("picture-" + std::to_string(i++), c.file);
    EXPECT_EQ(verdict_text(look_at_picture(path.c_str())), std::string(verdict_text(c.verdict)));
  }
}

constexpr std::uint32_t kMax = kPictureSideMax;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KELVORA_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of a width by height grey picture, each with its filter byte.
std::string rows(std::uint32_t width, std::uint32_t height) {
  return std::string(png_raw_size(width, height, 8, false), '\0');
}
}  // namespace

// A row is its bits rounded up to whole bytes, and a filter byte: 20 pixels of 24 bits take 61
// bytes, 3 pixels of 1 bit take 2. Interlaced, each pass has its own rows, so 8 by 8 at 8 bits
// needs 79 bytes where the plain layout needs 72.
TEST(PictureCheck, RawSizeCountsEveryPassAndFilterByte) {
  EXPECT_EQ(png_raw_size(20, 20, 24, false), 20u * 61);
  EXPECT_EQ(png_raw_size(3, 2, 1, false), 2u * 2);
  // Adam7 over 8 by 8: passes of 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4.
  EXPECT_EQ(png_raw_size(8, 8, 8, true), 2u + 2 + 3 + 6 + 10 + 20 + 36);
  // One pixel: only the first pass has any.
  EXPECT_EQ(png_raw_size(1, 1, 16, true), 3u);
  EXPECT_EQ(png_raw_size(kMax, kMax, 64, false), std::uint64_t{kMax} * (1 + 8 * kMax));
}

TEST(PictureCheck, SidesUpToTheLimitPassAndLargerOrEmptyOnesAreRefused) {
  const std::string data = stored(rows(1, 1));
  std::vector<Case> cases = {
      {"a PNG at the limit's width", png(kMax, 1, {stored(rows(kMax, 1))}), PictureVerdict::kFits},
      {"a PNG at the limit's height", png(1, kMax, {stored(rows(1, kMax))}), PictureVerdict::kFits},
      {"a PNG a pixel wider", png(kMax + 1, 1, {data}), PictureVerdict::kSideTooLarge},
      {"a PNG a pixel higher", png(1, kMax + 1, {data}), PictureVerdict::kSideTooLarge},
      {"a PNG of no width", png(0, 1, {data}), PictureVerdict::kSideTooLarge},
      {"a PNG that claims 2^32 - 1", png(0xffffffffu, 1, {data}), PictureVerdict::kSideTooLarge},
      {"a JPEG at the limit", jpeg(kMax, kMax, 3, 10), PictureVerdict::kFits},
      {"a JPEG a pixel wider", jpeg(kMax + 1, 1, 3, 1), PictureVerdict::kSideTooLarge},
      {"a JPEG a pixel higher", jpeg(1, kMax + 1, 3, 1), PictureVerdict::kSideTooLarge},
      {"a baseline JPEG a pixel higher", jpeg(1, kMax + 1, 1, 1, '\xc0'),
       PictureVerdict::kSideTooLarge},
      {"a JPEG of no height", jpeg(8, 0, 1, 1), PictureVerdict::kSideTooLarge},
      {"a JPEG that claims 65535", jpeg(65535, 65535, 3, 1), PictureVerdict::kSideTooLarge},
      // Markers of the frame's range that are tables, not frames: what they
      // hold is no size.
      {"a Huffman table (DHT) of a frame's bytes", jpeg(1, kMax + 1, 1, 1, '\xc4'),
       PictureVerdict::kFits},
      {"a JPG extension", jpeg(1, kMax + 1, 1, 1, '\xc8'), PictureVerdict::kFits},
      {"an arithmetic table (DAC)", jpeg(1, kMax + 1, 1, 1, '\xcc'), PictureVerdict::kFits},
  };
  // Every frame header: baseline, extended, progressive and lossless, each
  // with Huffman or arithmetic codes, differential or not; libjpeg reads
  // the size from any of them.
  static const std::vector<std::string> kNames = {
      "SOF0", "SOF1", "SOF2",  "SOF3",  "", "SOF5",  "SOF6",  "SOF7",
      "",     "SOF9", "SOF10", "SOF11", "", "SOF13", "SOF14", "SOF15"};
  for (int n = 0; n < 16; ++n) {
    if (!kNames[n].empty()) {
      cases.push_back({kNames[n].c_str(), jpeg(1, kMax + 1, 3, 1, char(0xc0 + n)),
                       PictureVerdict::kSideTooLarge});
    }
  }
  expect_verdicts(cases);
}

// In the last case substr(2) drops the second picture's SOI, so its frame header and 5 scans
// follow directly on the first EOI. They must not add to the count.
TEST(PictureCheck, AJpegOfUpToTheScanLimitPassesAndOneMoreIsRefused) {
  expect_verdicts({
      {"one scan", jpeg(64, 64, 1, 1), PictureVerdict::kFits},
      {"the limit", jpeg(64, 64, 1, kPictureScanMax), PictureVerdict::kFits},
      {"one more", jpeg(64, 64, 1, kPictureScanMax + 1), PictureVerdict::kTooManyScans},
      {"ten thousand", jpeg(64, 64, 1, 10000), PictureVerdict::kTooManyScans},
      {"the limit, then the end and more scans after it",
       jpeg(64, 64, 1, kPictureScanMax) + jpeg(64, 64, 1, 5).substr(2), PictureVerdict::kFits},
  });
}

TEST(PictureCheck, AJpegInPrintColoursIsRefused) {
  expect_verdicts({
      {"grey", jpeg(64, 64, 1, 1), PictureVerdict::kFits},
      {"colour", jpeg(64, 64, 3, 3), PictureVerdict::kFits},
      {"CMYK or YCCK", jpeg(64, 64, 4, 4), PictureVerdict::kPrintColours},
  });
}

TEST(PictureCheck, EveryChunkOfAPngIsWithinTheFile) {
  // The image data here is 31 bytes: 2 of zlib header, 5 of block header, 20 of rows and 4 of
  // checksum. It starts at offset 41, so the cut at 50 leaves 9 of them.
  const std::string picture = png(4, 4, {stored(rows(4, 4))});
  const std::string body = picture.substr(0, picture.size() - 12);  // without IEND
  const std::string text = chunk("tEXt", std::string(100, 'a'));
  // Swaps the length field alone: the data is still 100 bytes, so the chunk's end now falls one
  // byte past the end of the file.
  const std::string claims_more = be32(101) + text.substr(4);
  expect_verdicts({
      {"the picture", picture, PictureVerdict::kFits},
      {"a chunk after the image data, to the end of the file", body + text, PictureVerdict::kFits},
      {"one that claims a byte more than the file holds", body + claims_more,
       PictureVerdict::kChunkPastEnd},
      {"one before the image data that claims 311 MB",
       kSignature + header(1, 1) + be32(310988878) + "eXIfMM", PictureVerdict::kChunkPastEnd},
      {"a chunk's own header cut short", body + text.substr(0, 6), PictureVerdict::kChunkPastEnd},
      {"the picture cut short in its data", picture.substr(0, 50), PictureVerdict::kChunkPastEnd},
      {"a header of the wrong length",
       kSignature + chunk("IHDR", std::string(12, '\1')) + chunk("IEND", ""),
       PictureVerdict::kBrokenHeader},
      {"a colour type PNG lacks", kSignature + header(4, 4, 8, 5) + chunk("IEND", ""),
       PictureVerdict::kBrokenHeader},
      {"a palette of 16 bits", kSignature + header(4, 4, 16, 3) + chunk("IEND", ""),
       PictureVerdict::kBrokenHeader},
      {"no header", kSignature + chunk("IEND", ""), PictureVerdict::kBrokenHeader},
  });
}

TEST(PictureCheck, APngsImageDataIsWithinTheDeflateBoundOfItsRows) {
  for (const int interlace : {0, 1}) {
    SCOPED_TRACE(interlace);
    const std::uint32_t w = 60;
    const std::uint32_t h = 50;
    const std::uint64_t raw = png_raw_size(w, h, 8, interlace == 1);
    const std::string data = stored(std::string(raw, '\0'));
    const std::size_t bound = deflate_bound(raw);
    // The padding below is bound - data.size(), which would wrap to a huge count if the stored
    // data were longer than the bound.
    ASSERT_LT(data.size(), bound);
    // Bytes after the stream's end fill it out to the bound, in two chunks.
    const std::string full = data + std::string(bound - data.size(), '\0');
    // Either half is well within the bound, so refusing the extra byte shows that the lengths of
    // the IDAT chunks are added up.
    const std::size_t half = full.size() / 2;
    expect_verdicts({
        {"at the bound", png(w, h, {full.substr(0, half), full.substr(half)}, interlace),
         PictureVerdict::kFits},
        {"a byte beyond it", png(w, h, {full.substr(0, half), full.substr(half) + '\0'}, interlace),
         PictureVerdict::kImageDataTooLong},
    });
  }
}

TEST(PictureCheck, EveryColourTypeAndDepthTakesTheImageDataItsRowsNeed) {
  // Noise does not compress: its rows need their deflate bound. Stored rows
  // filled out to it pass, and a byte more is refused, whatever the pixel.
  struct Kind {
    int colour;
    int depth;
    int bits_per_pixel;
  };
  for (const Kind& kind :
       {Kind{0, 1, 1}, Kind{0, 2, 2}, Kind{0, 4, 4}, Kind{0, 8, 8}, Kind{0, 16, 16}, Kind{2, 8, 24},
        Kind{2, 16, 48}, Kind{3, 1, 1}, Kind{3, 2, 2}, Kind{3, 4, 4}, Kind{3, 8, 8}, Kind{4, 8, 16},
        Kind{4, 16, 32}, Kind{6, 8, 32}, Kind{6, 16, 64}}) {
    SCOPED_TRACE("colour type " + std::to_string(kind.colour) + ", " + std::to_string(kind.depth) +
                 " bits");
    const std::uint32_t w = 33;
    const std::uint32_t h = 20;
    const std::uint64_t raw = png_raw_size(w, h, kind.bits_per_pixel, false);
    const std::string data = stored(std::string(raw, '\0'));
    const std::string full = data + std::string(deflate_bound(raw) - data.size(), '\0');
    const std::string head = kSignature + header(w, h, kind.depth, kind.colour);
    expect_verdicts({
        {"at the bound", head + chunk("IDAT", full) + chunk("IEND", ""), PictureVerdict::kFits},
        {"a byte beyond it", head + chunk("IDAT", full + '\0') + chunk("IEND", ""),
         PictureVerdict::kImageDataTooLong},
    });
  }
}

TEST(PictureCheck, APngsImageDataInflatesToNoMoreThanTwiceItsRows) {
  const std::uint32_t w = 300;
  const std::uint32_t h = 200;
  // 200 rows of 301 bytes are 60200, so 120400 passes and 120401 does not. The latter deflates to
  // under a thousand bytes, so its length in the file cannot bring the refusal; the data has to be
  // inflated.
  const std::uint64_t raw = png_raw_size(w, h, 8, false);
  expect_verdicts({
      {"its rows", png(w, h, {zeros(raw)}), PictureVerdict::kFits},
      {"twice its rows", png(w, h, {zeros(2 * raw)}), PictureVerdict::kFits},
      {"a byte more", png(w, h, {zeros(2 * raw + 1)}), PictureVerdict::kImageDataTooLong},
      {"a gigabyte", png(w, h, {zeros(std::uint64_t{1} << 30)}), PictureVerdict::kImageDataTooLong},
      {"twice, cut into chunks of one byte",
       [&] {
         const std::string data = zeros(2 * raw);
         std::vector<std::string> parts;
         // Chunk edges now fall inside the zlib header and the checksum, so the inflating has to
         // carry its state from one chunk to the next.
         for (char c : data) {
           parts.emplace_back(1, c);
         }
         return png(w, h, parts);
       }(),
       PictureVerdict::kFits},
  });
}

TEST(PictureCheck, TheFileIsNoLargerThanAPictureWithinTheLimitCanNeed) {
  Folder folder;
  const std::string path = folder.write("large", "");
  // Sparse: no disk is taken by the zeros.
  fs::resize_file(path, kPictureFileMax);
  EXPECT_EQ(look_at_picture(path.c_str()), PictureVerdict::kFits);
  fs::resize_file(path, kPictureFileMax + 1);
  EXPECT_EQ(look_at_picture(path.c_str()), PictureVerdict::kFileTooLarge);
  // A PNG that large, its data stored, fits within it with room to spare.
  EXPECT_LT(deflate_bound(png_raw_size(kMax, kMax, 64, true)), kPictureFileMax);
  EXPECT_EQ(look_at_picture((path + "-none").c_str()), PictureVerdict::kUnreadable);
}

TEST(PictureCheck, OtherFormatsAreLeftToTheDecoder) {
  expect_verdicts({
      {"a bitmap", "BM" + std::string(60, '\0'), PictureVerdict::kFits},
      {"text", "hello, not a picture\n", PictureVerdict::kFits},
      {"empty", "", PictureVerdict::kFits},
      {"half a PNG signature", kSignature.substr(0, 4), PictureVerdict::kFits},
  });
}

using PictureCheckLoading = DummyDisplay;

TEST_F(PictureCheckLoading, APictureTheLookRefusesIsNotLoaded) {
  Folder folder;
  const std::uint64_t raw = png_raw_size(300, 200, 8, false);
  struct Load {
    const char* what;
    std::string file;
    bool loads;
  };
  for (const Load& c : {
           Load{"a grey PNG at the limit", png(kMax, 1, {stored(rows(kMax, 1))}), true},
           Load{"a pixel wider", png(kMax + 1, 1, {stored(rows(kMax + 1, 1))}), false},
           Load{"data that inflates to twice its rows", png(300, 200, {zeros(2 * raw)}), true},
           Load{"a byte more", png(300, 200, {zeros(2 * raw + 1)}), false},
           // Random pixels with random alpha, saved by an encoder at its
           // best: its image data is near its rows' deflate bound.
           Load{"a noisy RGBA picture", fixture("rgba-noise-16x16.png"), true},
       }) {
    SCOPED_TRACE(c.what);
    SDL_Surface* s = load_sprite(folder.write("picture.png", c.file));
    EXPECT_EQ(s != nullptr, c.loads);
    SDL_FreeSurface(s);
  }
}
