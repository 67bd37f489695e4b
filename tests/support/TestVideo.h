// A Direct3D video manager with a real device (llvmpipe when headless) for
// tests that draw or make textures. Header-only so any test program can use
// it; the program must link render.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "render/VlxVideoManagerDirectGraphics.h"

class TestVideoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(video->Init(), 0);
    const std::uint32_t w = 16, h = 16, bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
    video->SetParam(VLX_VIDEO_WIDTH, &w);
    video->SetParam(VLX_VIDEO_HEIGHT, &h);
    video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
    video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
    ASSERT_EQ(video->CreateDevice(), 0);
  }
  void TearDown() override {
    video->Shutdown();
    video->Release();
  }

  VlxVideoManagerDirectGraphics* video = new VlxVideoManagerDirectGraphics;
};
