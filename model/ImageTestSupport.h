// Picture fixtures for the tests of the image reader and the loader: paths
// of the checked-in files, a scratch folder to copy them into, and
// ImageMagick's own export of a picture to compare pixels with.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imagedecode/ImageDecode.h"

namespace image_test {

inline std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("ORVALEN_FIXTURES");
  return std::string(dir ? dir : "tests/fixtures") + "/" + name;
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A private folder removed with everything in it.
class ImageDir {
 public:
  ImageDir() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir ? dir : "/tmp") + "/orvalen-images-XXXXXX";
    path = mkdtemp(pattern.data());
  }
  ~ImageDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  ImageDir(const ImageDir&) = delete;
  ImageDir& operator=(const ImageDir&) = delete;
  // Writes the fixture's bytes to `name` in the folder (replacing what is
  // there); returns the path.
  std::string Copy(const std::string& fixture, const std::string& name) const {
    const std::vector<std::uint8_t> bytes = ReadAll(Fixture(fixture));
    const std::string target = path + "/" + name;
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return target;
  }
  // A FIFO and a folder of that name in the folder; their paths.
  std::string Fifo(const std::string& name) const {
    const std::string target = path + "/" + name;
    EXPECT_EQ(mkfifo(target.c_str(), 0600), 0) << target;
    return target;
  }
  std::string Folder(const std::string& name) const {
    const std::string target = path + "/" + name;
    EXPECT_EQ(mkdir(target.c_str(), 0700), 0) << target;
    return target;
  }
  std::string path;
};

// ImageMagick's PNG export of a picture (images/<name>), as B, G, R, A.
inline std::vector<std::uint8_t> Reference(const std::string& name) {
  DecodedImageList ref;
  EXPECT_EQ(DecodeImageFile(Fixture("images/" + name).c_str(), {}, &ref), S_OK) << name;
  return ref.images.empty() ? std::vector<std::uint8_t>() : ref.images[0].pixels;
}

// Equal where the reference is not fully transparent (the loader recolours
// those pixels), transparent where it is.
inline void ExpectSamePixels(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& ref) {
  ASSERT_EQ(got.size(), ref.size());
  for (std::size_t i = 0; i < ref.size(); i += 4) {
    if (ref[i + 3] == 0) {
      ASSERT_EQ(got[i + 3], 0) << "pixel " << i / 4;
      continue;
    }
    for (int k = 0; k < 4; ++k) ASSERT_EQ(got[i + k], ref[i + k]) << "pixel " << i / 4 << " byte " << k;
  }
}

}  // namespace image_test
