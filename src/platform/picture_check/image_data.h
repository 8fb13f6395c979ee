// A PNG's image data as one stream: the data of its IDAT chunks, one after
// another, read through the file's reader without their chunk headers.
#pragma once

#include <cstdint>

#include "platform/picture_check/reader.h"

namespace picture_check {

// From the first IDAT chunk's data on; the chunks have been found within
// the file.
class ImageData {
 public:
  ImageData(Reader& in, std::uint32_t first_length) : in_(in), left_(first_length) {}

  // -1 past the last IDAT chunk, and from then on.
  int byte() {
    if (left_ == 0 && !next_chunk()) {
      return -1;
    }
    --left_;
    return in_.byte();
  }

  bool skip(std::uint64_t count);  // false if the data ends first

 private:
  bool next_chunk();  // into the next chunk with data, if it is an IDAT one

  Reader& in_;
  std::uint32_t left_;
  bool ended_ = false;
};

}  // namespace picture_check
