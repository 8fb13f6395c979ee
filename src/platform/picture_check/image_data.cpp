/*
 * Walks the IDAT chunks in file order, with left_ counting the unread data bytes of the current
 * one.
 */
#include "platform/picture_check/image_data.h"

#include <cstring>

namespace picture_check {

bool ImageData::next_chunk() {
  while (left_ == 0) {
    // The header that ended the run is already consumed, so another try would read from the wrong
    // place.
    if (ended_) {
      return false;
    }
    unsigned char chunk[8];
    in_.skip(4);  // the CRC
    if (!in_.read(chunk, sizeof chunk) || std::memcmp(chunk + 4, "IDAT", 4) != 0) {
      ended_ = true;
      return false;
    }
    left_ = big_endian(chunk, 4);
  }
  return true;
}

bool ImageData::skip(std::uint64_t count) {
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
    // here is at most left_, so the cast loses nothing.
    left_ -= static_cast<std::uint32_t>(here);
    count -= here;
  }
  return true;
}

}  // namespace picture_check
