// The look at a PNG: its header, then every chunk up to IEND (or the end of
// the file, which the decoder judges), each within the file, and its image
// data within what its rows can need, stored or inflated.
#pragma once

#include <cstdint>

#include "platform/picture_check/picture_check.h"
#include "platform/picture_check/reader.h"

namespace picture_check {

inline constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// From just after the signature, in a file of size bytes.
PictureVerdict look_at_png(Reader& in, std::uint64_t size);

}  // namespace picture_check
