#include "platform/win32/ControlMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "tests/support/TempDir.h"

namespace {

// The map's file is read from the environment once per process, so the
// whole behaviour is one test.
TEST(ControlMap, PublishesEveryFrameWholeAndNumbered) {
  TempDir dir;
  const std::string path = dir.File("controls.txt");
  ::setenv("ORVALEN_CONTROL_MAP", path.c_str(), 1);
  ASSERT_TRUE(ControlMap::Enabled());

  ControlMap::Note("control\t1\t2");
  ControlMap::Note("handle\t0\t10.0\t20.0");
  ControlMap::Publish(1024, 768);
  EXPECT_EQ(TempDir::Read(path), "backbuffer\t1024\t768\tframe\t1\treleases\t0\ncontrol\t1\t2\nhandle\t0\t10.0\t20.0\n");

  // Each frame starts empty: what the last one noted is not carried over.
  // A frame like the last is still written, with its own number, so that a
  // reader sees that the program draws on.
  ControlMap::Publish(800, 600);
  EXPECT_EQ(TempDir::Read(path), "backbuffer\t800\t600\tframe\t2\treleases\t0\n");
  // Releases taken before a frame are counted in it and in every later one.
  ControlMap::NoteRelease();
  ControlMap::NoteRelease();
  ControlMap::Publish(800, 600);
  EXPECT_EQ(TempDir::Read(path), "backbuffer\t800\t600\tframe\t3\treleases\t2\n");
  ControlMap::Publish(800, 600);
  EXPECT_EQ(TempDir::Read(path), "backbuffer\t800\t600\tframe\t4\treleases\t2\n");
  struct stat st;
  EXPECT_NE(::stat((path + ".tmp").c_str(), &st), 0);
  ::unsetenv("ORVALEN_CONTROL_MAP");
}

}  // namespace
