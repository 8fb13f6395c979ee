#include "platform/picture_check.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {
// The file, front to back through a buffer of its own. Offsets fit a long:
// the file is no larger than kPictureFileMax when it is read.
class Reader {
 public:
  explicit Reader(std::FILE* file) : file_(file), buffer_(1 << 16) {}

  // -1 at the end of the file.
  int byte() {
    if (at_ == end_ && !fill()) {
      return -1;
    }
    return buffer_[at_++];
  }

  bool read(unsigned char* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const int c = byte();
      if (c < 0) {
        return false;
      }
      out[i] = static_cast<unsigned char>(c);
    }
    return true;
  }

  void seek(std::uint64_t offset) {
    at_ = end_ = 0;
    std::fseek(file_, static_cast<long>(offset), SEEK_SET);
  }

  void skip(std::uint64_t count) {
    const std::uint64_t held = end_ - at_;
    if (count <= held) {
      at_ += static_cast<std::size_t>(count);
      return;
    }
    at_ = end_;
    std::fseek(file_, static_cast<long>(count - held), SEEK_CUR);
  }

  // Reads up to the next 0xff byte and past it; false at the end.
  bool past_next_ff() {
    for (;;) {
      const unsigned char* from = buffer_.data() + at_;
      const void* found = std::memchr(from, 0xff, end_ - at_);
      if (found != nullptr) {
        at_ += static_cast<const unsigned char*>(found) - from + 1;
        return true;
      }
      at_ = end_;
      if (!fill()) {
        return false;
      }
    }
  }

 private:
  bool fill() {
    at_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return end_ > 0;
  }

  std::FILE* file_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

std::uint32_t big_endian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value = value << 8 | p[i];
  }
  return value;
}

bool side_fits(std::uint32_t side) { return side > 0 && side <= kPictureSideMax; }

// A PNG's image data: the data of its IDAT chunks, one after another, from
// the first one's data on. The chunks have been found within the file.
class ImageData {
 public:
  ImageData(Reader& in, std::uint32_t first_length) : in_(in), left_(first_length) {}

  // -1 past the last IDAT chunk, and from then on.
  int byte() {
    while (left_ == 0) {
      if (ended_) {
        return -1;
      }
      unsigned char chunk[8];
      in_.skip(4);  // the CRC
      if (!in_.read(chunk, sizeof chunk) || std::memcmp(chunk + 4, "IDAT", 4) != 0) {
        ended_ = true;
        return -1;
      }
      left_ = big_endian(chunk, 4);
    }
    --left_;
    return in_.byte();
  }

  // False if the data ends first.
  bool skip(std::uint64_t count) {
    while (count > 0) {
      if (left_ == 0) {
        // Into the next chunk, past its first byte.
        if (byte() < 0) {
          return false;
        }
        --count;
        continue;
      }
      const std::uint64_t here = count < left_ ? count : left_;
      in_.skip(here);
      left_ -= static_cast<std::uint32_t>(here);
      count -= here;
    }
    return true;
  }

 private:
  Reader& in_;
  std::uint32_t left_;
  bool ended_ = false;
};

// How far a zlib stream inflates, counted without its bytes: each literal
// is one, each match its length, a stored block its length; decoding the
// codes is all it takes, so that a stream which inflates a thousandfold
// costs no more to count than to read.
class InflatedSize {
 public:
  enum Outcome {
    kEnds,    // the stream's last block ends within the limit
    kBeyond,  // it inflates to more than the limit: counting stopped there
    kBroken,  // not a stream that zlib inflates whole, or cut short
  };

  InflatedSize(ImageData& in, std::uint64_t limit) : in_(in), limit_(limit) {}

  Outcome count() {
    // The zlib header: deflate, a check that holds, no preset dictionary.
    if (!need(16)) {
      return kBroken;
    }
    const std::uint32_t method = take(8);
    const std::uint32_t flags = take(8);
    if ((method & 0x0f) != 8 || (method << 8 | flags) % 31 != 0 || (flags & 0x20) != 0) {
      return kBroken;
    }
    for (;;) {
      if (!need(3)) {
        return kBroken;
      }
      const bool last = take(1) != 0;
      Outcome outcome = kBroken;
      switch (take(2)) {
        case 0:
          outcome = stored();
          break;
        case 1:
          outcome = coded(fixed_codes().first, fixed_codes().second);
          break;
        case 2:
          outcome = dynamic();
          break;
        default:
          break;
      }
      if (outcome != kEnds) {
        return outcome;
      }
      if (last) {
        return kEnds;
      }
    }
  }

 private:
  static constexpr int kLongestCode = 15;
  static constexpr int kQuickBits = 9;

  // A canonical Huffman code, as deflate sends it: how many codes of each
  // length, and the symbols in the order of their codes; codes of up to
  // kQuickBits bits are also found at once from the next bits, lowest
  // first, as symbol << 4 | length (0 for a longer code).
  struct Code {
    std::array<std::uint16_t, kLongestCode + 1> count;
    std::array<std::uint16_t, 288> symbol;
    std::array<std::uint16_t, 1 << kQuickBits> quick;
  };

  // False for lengths that give more codes than bits can tell apart; fewer
  // are allowed here, as an unused code is never met in a stream that
  // inflates.
  static bool build(Code& code, const std::uint8_t* lengths, int symbols) {
    code.count.fill(0);
    for (int i = 0; i < symbols; ++i) {
      ++code.count[lengths[i]];
    }
    int left = 1;
    std::array<std::uint16_t, kLongestCode + 2> offset{};
    for (int length = 1; length <= kLongestCode; ++length) {
      left = left * 2 - code.count[length];
      if (left < 0) {
        return false;
      }
      offset[length + 1] = offset[length] + code.count[length];
    }
    for (int i = 0; i < symbols; ++i) {
      if (lengths[i] != 0) {
        code.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
      }
    }
    code.quick.fill(0);
    std::uint32_t next = 0;
    int index = 0;
    for (int length = 1; length <= kQuickBits; ++length) {
      for (int k = 0; k < code.count[length]; ++k, ++next) {
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < length; ++bit) {
          reversed |= (next >> bit & 1) << (length - 1 - bit);
        }
        const auto entry = static_cast<std::uint16_t>(code.symbol[index++] << 4 | length);
        for (std::uint32_t at = reversed; at < code.quick.size(); at += 1u << length) {
          code.quick[at] = entry;
        }
      }
      next <<= 1;
    }
    return true;
  }

  static const std::pair<Code, Code>& fixed_codes() {
    static const std::pair<Code, Code> codes = [] {
      std::pair<Code, Code> made;
      std::uint8_t lengths[288];
      std::memset(lengths, 8, 144);
      std::memset(lengths + 144, 9, 112);
      std::memset(lengths + 256, 7, 24);
      std::memset(lengths + 280, 8, 8);
      build(made.first, lengths, 288);
      std::memset(lengths, 5, 30);
      build(made.second, lengths, 30);
      return made;
    }();
    return codes;
  }

  bool need(int bits) {
    while (held_ < bits) {
      const int c = in_.byte();
      if (c < 0) {
        return false;
      }
      bits_ |= std::uint64_t(c) << held_;
      held_ += 8;
    }
    return true;
  }

  std::uint32_t take(int bits) {
    const auto value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << bits) - 1));
    bits_ >>= bits;
    held_ -= bits;
    return value;
  }

  // The next symbol, or -1.
  int decode(const Code& code) {
    if (need(kQuickBits)) {
      const std::uint16_t entry = code.quick[bits_ & ((1u << kQuickBits) - 1)];
      if (entry != 0) {
        take(entry & 15);
        return entry >> 4;
      }
    }
    // Bit by bit: the codes of each length follow the shorter ones'.
    int value = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= kLongestCode; ++length) {
      if (!need(1)) {
        return -1;
      }
      value |= static_cast<int>(take(1));
      const int count = code.count[length];
      if (value - count < first) {
        return code.symbol[index + (value - first)];
      }
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return -1;
  }

  bool add(std::uint64_t bytes) {
    inflated_ += bytes;
    return inflated_ <= limit_;
  }

  Outcome stored() {
    take(held_ % 8);
    if (!need(32)) {
      return kBroken;
    }
    const std::uint32_t length = take(16);
    if (take(16) != (~length & 0xffff)) {
      return kBroken;
    }
    if (!add(length)) {
      return kBeyond;
    }
    // What is held already, then the rest unread.
    std::uint32_t left = length;
    while (left > 0 && held_ > 0) {
      take(8);
      --left;
    }
    return in_.skip(left) ? kEnds : kBroken;
  }

  Outcome coded(const Code& lengths, const Code& distances) {
    static constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (;;) {
      const int symbol = decode(lengths);
      if (symbol < 0 || symbol > 285) {
        return kBroken;
      }
      if (symbol == 256) {
        return kEnds;
      }
      std::uint32_t length = 1;
      if (symbol > 256) {
        const int extra = kLengthExtra[symbol - 257];
        if (!need(extra)) {
          return kBroken;
        }
        length = kLengthBase[symbol - 257] + take(extra);
        const int distance = decode(distances);
        // Distance codes 0 to 3 have no extra bits, then 1 to 13 of them.
        const int distance_extra = distance < 4 ? 0 : (distance - 2) / 2;
        if (distance < 0 || distance > 29 || !need(distance_extra)) {
          return kBroken;
        }
        take(distance_extra);
      }
      if (!add(length)) {
        return kBeyond;
      }
    }
  }

  Outcome dynamic() {
    if (!need(14)) {
      return kBroken;
    }
    const int literals = static_cast<int>(take(5)) + 257;
    const int distances = static_cast<int>(take(5)) + 1;
    const int code_lengths = static_cast<int>(take(4)) + 4;
    if (literals > 286 || distances > 30) {
      return kBroken;
    }
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::uint8_t lengths[286 + 30] = {};
    for (int i = 0; i < code_lengths; ++i) {
      if (!need(3)) {
        return kBroken;
      }
      lengths[kOrder[i]] = static_cast<std::uint8_t>(take(3));
    }
    Code& length_code = codes_[0];
    if (!build(length_code, lengths, 19)) {
      return kBroken;
    }
    std::memset(lengths, 0, 19);
    for (int i = 0; i < literals + distances;) {
      const int symbol = decode(length_code);
      if (symbol < 0) {
        return kBroken;
      }
      if (symbol < 16) {
        lengths[i++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      // 16 repeats the last length 3 to 6 times; 17 and 18 give zeros.
      const int extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
      if ((symbol == 16 && i == 0) || !need(extra)) {
        return kBroken;
      }
      const int repeat = static_cast<int>(take(extra)) + (symbol == 18 ? 11 : 3);
      if (i + repeat > literals + distances) {
        return kBroken;
      }
      const std::uint8_t value = symbol == 16 ? lengths[i - 1] : 0;
      for (int k = 0; k < repeat; ++k) {
        lengths[i++] = value;
      }
    }
    // A block with no code for its end could never end.
    if (lengths[256] == 0 || !build(codes_[1], lengths, literals) ||
        !build(codes_[2], lengths + literals, distances)) {
      return kBroken;
    }
    return coded(codes_[1], codes_[2]);
  }

  ImageData& in_;
  std::uint64_t limit_;
  std::uint64_t inflated_ = 0;
  std::uint64_t bits_ = 0;
  int held_ = 0;
  std::array<Code, 3> codes_;  // a dynamic block's: code lengths, literals and lengths, distances
};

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

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// After the signature: the header, then every chunk up to IEND (or the end
// of the file, which the decoder judges), each within the file.
PictureVerdict look_at_png(Reader& in, std::uint64_t size) {
  unsigned char header[8 + 13 + 4];
  if (!in.read(header, sizeof header) || big_endian(header, 4) != 13 ||
      std::memcmp(header + 4, "IHDR", 4) != 0) {
    return PictureVerdict::kBrokenHeader;
  }
  const unsigned char* fields = header + 8;
  const std::uint32_t width = big_endian(fields, 4);
  const std::uint32_t height = big_endian(fields + 4, 4);
  if (!side_fits(width) || !side_fits(height)) {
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
  if (InflatedSize(stream, 2 * raw).count() == InflatedSize::kBeyond) {
    return PictureVerdict::kImageDataTooLong;
  }
  return PictureVerdict::kFits;
}

bool is_frame_header(int marker) {
  // SOF0 to SOF15, less DHT (c4), JPG (c8) and DAC (cc).
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The next marker's code, as libjpeg finds it: past any bytes that are not
// one (with a warning, there), and past fill bytes; -1 at the end.
int next_marker(Reader& in) {
  for (;;) {
    if (!in.past_next_ff()) {
      return -1;
    }
    int c = in.byte();
    while (c == 0xff) {
      c = in.byte();
    }
    if (c != 0) {
      return c;
    }
  }
}

// After SOI: the frame header's size and channels, and the scans counted;
// the entropy-coded data after each scan's header is read through to the
// marker that ends it (restart markers and stuffed bytes are part of it).
// The file's end, a broken segment or the picture's end (EOI) end the look.
PictureVerdict look_at_jpeg(Reader& in) {
  bool framed = false;
  int scans = 0;
  for (;;) {
    const int marker = next_marker(in);
    if (marker < 0 || marker == 0xd9) {
      return PictureVerdict::kFits;
    }
    // Markers that stand alone: the restarts, TEM, a second SOI.
    if ((marker >= 0xd0 && marker <= 0xd8) || marker == 0x01) {
      continue;
    }
    unsigned char length_bytes[2];
    if (!in.read(length_bytes, 2)) {
      return PictureVerdict::kFits;
    }
    const std::uint32_t length = big_endian(length_bytes, 2);
    if (length < 2) {
      return PictureVerdict::kFits;
    }
    std::uint32_t left = length - 2;
    if (is_frame_header(marker) && !framed) {
      unsigned char frame[6];
      if (left < sizeof frame || !in.read(frame, sizeof frame)) {
        return PictureVerdict::kFits;
      }
      left -= sizeof frame;
      framed = true;
      if (!side_fits(big_endian(frame + 1, 2)) || !side_fits(big_endian(frame + 3, 2))) {
        return PictureVerdict::kSideTooLarge;
      }
      if (frame[5] == 4) {
        return PictureVerdict::kPrintColours;
      }
    }
    in.skip(left);
    if (marker == 0xda && ++scans > kPictureScanMax) {
      return PictureVerdict::kTooManyScans;
    }
    // The scan's data is read by next_marker, up to the marker after it.
  }
}

// libjpeg takes a file that starts with SOI, whatever follows it.
constexpr unsigned char kJpegStart[2] = {0xff, 0xd8};
}  // namespace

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

PictureVerdict look_at_picture(const char* file_name) {
  std::error_code error;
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
  Reader in(file);
  unsigned char start[sizeof kPngSignature];
  PictureVerdict verdict = PictureVerdict::kFits;
  if (in.read(start, sizeof kJpegStart) && std::memcmp(start, kJpegStart, 2) == 0) {
    verdict = look_at_jpeg(in);
  } else if (in.read(start + 2, sizeof start - 2) &&
             std::memcmp(start, kPngSignature, sizeof start) == 0) {
    verdict = look_at_png(in, size);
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
  return "";
}
