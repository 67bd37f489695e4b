// The vector and matrix records Direct3D 9 takes, laid out as Direct3D lays
// them out so that arrays of them can be handed over as they are.
#pragma once

struct D3DVECTOR {
  float x;
  float y;
  float z;
};

// Four rows of four floats. A point is a row vector multiplied on the left;
// the translation is the fourth row.
struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

static_assert(sizeof(D3DVECTOR) == 12);
static_assert(sizeof(D3DMATRIX) == 64);
