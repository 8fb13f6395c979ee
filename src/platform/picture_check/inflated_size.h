// How far a zlib stream inflates, counted without its bytes: each literal
// is one, each match its length, a stored block its length. Decoding the
// codes is all it takes, so that a stream which inflates a thousandfold
// costs no more to count than to read.
#pragma once

#include <cstdint>

#include "platform/picture_check/image_data.h"

namespace picture_check {

enum class Inflated {
  kEnds,    // the stream's last block ends within the limit
  kBeyond,  // it inflates to more than the limit: counting stopped there
  kBroken,  // not a stream that zlib inflates whole, or cut short
};

Inflated inflated_size(ImageData& in, std::uint64_t limit);

}  // namespace picture_check
