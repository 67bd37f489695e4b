// The result preview built from a finished page: each tile of the page
// scaled into its cell of the preview texture.
#include <gtest/gtest.h>

#include "convert/EngineRigTestSupport.h"
#include "convert/NovarConvertPreviewImage.h"
#include "render/VlxTexture.h"

namespace {

using engine_test::Argb;
using engine_test::EngineRig;

// A preview texture of `size` square whose cells take `steps` pixels a tile.
class TestPreview : public NovarConvertPreviewImage {
 public:
  TestPreview(VlxBaseVideoManager* video, std::uint32_t size, std::uint32_t steps) : steps(steps) {
    EXPECT_EQ(video->CreateTexture(size, size, 1, VLX_FMT_A8R8G8B8, &texture, 0), 0);
  }
  ~TestPreview() override { VlxSafeRelease(texture); }
  HRESULT GetPreviewTexture(_VlxTexture** out, std::uint32_t* x, std::uint32_t* y) override {
    *out = texture;
    if (x) *x = steps;
    if (y) *y = steps;
    return texture ? 0 : E_FAIL;
  }
  std::uint32_t At(int x, int y) {
    VlxLockedRect lr{};
    const RECT one = {x, y, x + 1, y + 1};
    if (FAILED(texture->LockRect(0, &lr, &one))) return 0;
    std::uint32_t p;
    std::memcpy(&p, lr.bits, 4);
    texture->UnlockRect(0);
    return p;
  }
  _VlxTexture* texture = nullptr;
  std::uint32_t steps;
};

// A lens-print page whose tiles are each one flat colour: every cell of
// the preview (64 pixels a tile) shows its tile's colour, opaque.
TEST(ResultPreview, EveryTileLandsInItsCell) {
  EngineRig rig;
  ASSERT_TRUE(rig.engine);
  rig.Info().HorizontalPhoto = 1;
  rig.Info().LenseOrientation = 2;
  ASSERT_EQ(rig.Info().SetLenseSize(60), S_OK);
  rig.AddLayer({rig.AddPicture(8, 8, [](int, int) { return Argb(0, 0, 0); })});
  ASSERT_EQ(rig.StartJob(0), 0);
  auto tileColour = [](int column, int row) { return Argb(column * 30, row * 40, 200); };
  const int w = rig.j->format.OutputWidth, h = rig.j->format.OutputHeight;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = tileColour(x / 512, y / 512);
      std::uint8_t* p = rig.pixels.data() + (std::size_t(y) * w + x) * 3;
      p[0] = std::uint8_t(c >> 16);
      p[1] = std::uint8_t(c >> 8);
      p[2] = std::uint8_t(c);
    }
  TestPreview preview(rig.video, 1024, 64);
  ASSERT_EQ(rig.engine->UpdateResultPreview(&rig.j->job, &rig.j->tiles[53], &preview), 0);
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 9; ++column) {
      // Well inside the cell and inside the page's part of the last ones.
      const std::uint32_t p = preview.At(column * 64 + 8, row * 64 + 8);
      EXPECT_EQ(p, tileColour(column, row)) << column << ", " << row;
    }
}

}  // namespace
