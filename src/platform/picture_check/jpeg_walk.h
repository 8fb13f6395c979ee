// The look at a JPEG: the frame header's size and channels, and its scans
// counted. The entropy-coded data after each scan's header is read through
// to the marker that ends it (restart markers and stuffed bytes are part of
// it); the file's end, a broken segment or the picture's end (EOI) end the
// look.
#pragma once

#include "platform/picture_check/picture_check.h"
#include "platform/picture_check/reader.h"

namespace picture_check {

// libjpeg takes a file that starts with SOI, whatever follows it.
inline constexpr unsigned char kJpegStart[2] = {0xff, 0xd8};

// From just after SOI.
PictureVerdict look_at_jpeg(Reader& in);

}  // namespace picture_check
