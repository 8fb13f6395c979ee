#include "platform/picture_check/inflated_size.h"

#include <array>
#include <cstring>
#include <utility>

namespace picture_check {
namespace {
// The count of one stream, block by block, with the bits it holds between
// them.
class InflatedSize {
 public:
  using Outcome = Inflated;
  static constexpr Outcome kEnds = Inflated::kEnds;
  static constexpr Outcome kBeyond = Inflated::kBeyond;
  static constexpr Outcome kBroken = Inflated::kBroken;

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
}  // namespace

Inflated inflated_size(ImageData& in, std::uint64_t limit) {
  return InflatedSize(in, limit).count();
}

}  // namespace picture_check
