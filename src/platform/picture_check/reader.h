// A picture file read front to back through a buffer of its own, a byte at
// a time as cheaply as a loop over memory, with skips and seeks between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace picture_check {

// Offsets fit a long: the file is no larger than kPictureFileMax when it is
// read.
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

  bool read(unsigned char* out, std::size_t count);  // false if the file ends first
  void seek(std::uint64_t offset);
  void skip(std::uint64_t count);
  // Reads up to the next 0xff byte and past it; false at the end.
  bool past_next_ff();

 private:
  bool fill();

  std::FILE* file_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

std::uint32_t big_endian(const unsigned char* p, int bytes);

}  // namespace picture_check
