/*
 * Bytes are served from the buffer between at_ and end_, and the FILE's own position stays where
 * those bytes end, which skip counts on.
 */
#include "platform/picture_check/reader.h"

#include <cstring>

namespace picture_check {

bool Reader::read(unsigned char* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int c = byte();
    if (c < 0) {
      return false;
    }
    out[i] = static_cast<unsigned char>(c);
  }
  return true;
}

void Reader::seek(std::uint64_t offset) {
  // Drops the held bytes, so that the next byte() refills from the new offset.
  at_ = end_ = 0;
  std::fseek(file_, static_cast<long>(offset), SEEK_SET);
}

void Reader::skip(std::uint64_t count) {
  const std::uint64_t held = end_ - at_;
  if (count <= held) {
    at_ += static_cast<std::size_t>(count);
    return;
  }
  at_ = end_;
  // The file already stands past the held bytes: with 10 held, a skip of 25 moves it 15.
  std::fseek(file_, static_cast<long>(count - held), SEEK_CUR);
}

bool Reader::past_next_ff() {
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

bool Reader::fill() {
  at_ = 0;
  // A short read still counts; only zero bytes, at the end or on an error, give false.
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return end_ > 0;
}

std::uint32_t big_endian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // The bytes 1, 2 give 1 * 256 + 2 = 258.
    value = value << 8 | p[i];
  }
  return value;
}

}  // namespace picture_check
