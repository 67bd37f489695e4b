// The size of a thumbnail of a w × h picture asked for at `wanted`: the
// picture fills the wanted height or width, whichever keeps it inside, and
// keeps its proportions.
#pragma once

#include <cstdint>

#include "platform/win32/BaseTypes.h"

// False when a wanted side is below 1 or above 32767 (no size was asked
// for, or one no bitmap can have) or the picture is empty. The computed
// side truncates but never becomes 0: a very long, thin picture keeps one
// pixel across (a 0 would mean "the picture's own size" to CopyImage).
bool FitThumbnail(SIZE wanted, std::uint32_t w, std::uint32_t h, SIZE& fit);
