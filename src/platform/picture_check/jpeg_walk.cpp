#include "platform/picture_check/jpeg_walk.h"

namespace picture_check {
namespace {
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

}  // namespace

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
      if (!picture_side_fits(big_endian(frame + 1, 2)) ||
          !picture_side_fits(big_endian(frame + 3, 2))) {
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

}  // namespace picture_check
