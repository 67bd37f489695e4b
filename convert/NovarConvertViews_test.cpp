#include "convert/NovarConvertViews.h"

#include <gtest/gtest.h>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"

// A layer at the photo's centre at half its size, on the 885 x 569 pixel
// eye picture of a landscape pair: its picture starts 221.25 px in and is
// 442.5 px wide. A depth of 7 lenses at 70 lenses per inch moves the
// outermost views 3.5 lenses (1.27 mm, 8.03 px at 885 px for 140 mm) each
// way.
TEST(GetPictureViewWindow, TheWindowFollowsThePictureAndMovesAgainstTheDepthShift) {
  ConvertInfo model(nullptr, nullptr);
  ASSERT_EQ(model.SetLenseSize(70.0), S_OK);
  NovarConvertJob::OutputFormat format = {};
  format.PrintableWidth = 885;
  format.PrintableHeight = 569;
  NovarConvertJob job;
  job.Format = &format;
  ConvertInfo::Layer layer;
  layer.Depth = 7.0f;
  ConvertInfo::Surface surface;
  surface.WorkBoundsCentre = {0.5f, 0.5f, 0.0f};
  surface.WorkBoundsSize = {0.5f, 0.5f, 0.0f};
  surface.ScaledWidth = 442.5f;
  surface.ScaledHeight = 284.5f;

  const float shift = 1.27f * 885.0f / 140.0f;
  const struct {
    const char* what;
    std::int32_t orientation;
    std::int32_t x0, y0;
    std::uint32_t view, views;
    float left, top;
  } cases[] = {
      {"no depth shift in the middle view", ConvertInfo::kLenseStereo, 0, 0, 5, 11, -221.25f, -142.25f},
      {"the first view shows the layer moved right", ConvertInfo::kLenseStereo, 0, 0, 0, 11, -221.25f - shift,
       -142.25f},
      {"the last view moved left", ConvertInfo::kLenseStereo, 512, 0, 10, 11, 512.0f - 221.25f + shift, -142.25f},
      {"a lower tile", ConvertInfo::kLenseStereo, 512, 512, 5, 11, 512.0f - 221.25f, 512.0f - 142.25f},
      {"vario lenses show views unshifted", ConvertInfo::kLenseVario, 0, 0, 0, 11, -221.25f, -142.25f},
  };
  for (const auto& c : cases) {
    model.LenseOrientation = c.orientation;
    float window[4];
    GetPictureViewWindow(&job, &model, &layer, &surface, c.x0, c.y0, c.view, c.views, window);
    EXPECT_NEAR(window[0], c.left, 0.01f) << c.what;
    EXPECT_NEAR(window[1], c.top, 0.01f) << c.what;
    // A tile's window is one tile of the scaled picture: output scale 1.
    EXPECT_NEAR(window[2] - window[0], 512.0f, 0.01f) << c.what;
    EXPECT_NEAR(window[3] - window[1], 512.0f, 0.01f) << c.what;
  }
}
