// The smallest rectangle that holds a set of windows (left, top, right,
// bottom) of a surface's scaled picture: what the tiles of a run read of it.
#pragma once

#include <algorithm>
#include <limits>

struct WindowBounds {
  // Nothing joined yet: left and top above right and bottom.
  float Left = std::numeric_limits<float>::infinity();
  float Top = std::numeric_limits<float>::infinity();
  float Right = -std::numeric_limits<float>::infinity();
  float Bottom = -std::numeric_limits<float>::infinity();

  // Either end of a side may come first (a reversed window reads nothing,
  // so taking it in only widens the bounds).
  void Join(const float window[4]) {
    Left = std::min({Left, window[0], window[2]});
    Top = std::min({Top, window[1], window[3]});
    Right = std::max({Right, window[0], window[2]});
    Bottom = std::max({Bottom, window[1], window[3]});
  }
};
