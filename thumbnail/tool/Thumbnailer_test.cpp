// The real ovp-thumbnailer, run as a desktop runs it; its PNGs read back by
// ImageMagick, the project type checked with gio.
#include "thumbnail/tool/Thumbnailer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/ovp/OvpBytes.h"
#include "model/ovp/testing/OvpTestFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Colours as 0xAARRGGBB, the form Png::At returns.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF;

struct Png {
  int width = 0, height = 0;
  std::string rgba;
  // 0xAARRGGBB of pixel (x, y).
  std::uint32_t At(int x, int y) const {
    // Rows are width × 4 bytes, and pixel (x, y) starts at (y·width + x)·4. The R, G, B, A bytes
    // are packed so that 255, 0, 0, 255 gives 0xFFFF0000, which is kRed.
    const auto* p = reinterpret_cast<const unsigned char*>(&rgba[(std::size_t(y) * width + x) * 4]);
    return (std::uint32_t(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

// Reads a PNG with ImageMagick: its size and its pixels as 8-bit RGBA.
Png ReadPng(const std::string& path) {
  Png png;
  // identify gives the size and format, and convert gives the raw pixels; a file that is not a PNG
  // fails the format check.
  ProgramResult size = RunProgram({"identify", "-format", "%w %h %m", path});
  EXPECT_EQ(size.status, 0) << size.err;
  char format[16] = {};
  // %15s leaves room for the terminating zero in format.
  EXPECT_EQ(std::sscanf(size.out.c_str(), "%d %d %15s", &png.width, &png.height, format), 3);
  EXPECT_STREQ(format, "PNG");
  ProgramResult px = RunProgram({"convert", "PNG:" + path, "-depth", "8", "RGBA:-"});
  EXPECT_EQ(px.status, 0) << px.err;
  png.rgba = px.out;
  // The byte count must match the size; callers check it again before indexing pixels.
  EXPECT_EQ(png.rgba.size(), std::size_t(png.width) * png.height * 4);
  return png;
}

std::string Thumbnailer() { return OVP_THUMBNAILER; }

// Scripts are found under ORVALEN_SOURCE_DIR, or else under the working folder.
std::string SourceDir() {
  const char* dir = std::getenv("ORVALEN_SOURCE_DIR");
  return dir ? dir : ".";
}

}  // namespace

// Each case is picture width and height, requested size, then expected output size. For example,
// 150 × 40 at 256 gives cy = 256·40/150 = 68.27, truncated to 68.
TEST(OvpThumbnailer, MakesProportionalPngsOfSavedProjects) {
  TempDir dir;
  struct Case {
    std::uint32_t w, h;
    int size, outW, outH;
  } cases[] = {
      {150, 100, 128, 128, 85}, {150, 100, 256, 256, 170}, {100, 150, 128, 85, 128},
      {100, 150, 256, 170, 256}, {150, 150, 128, 128, 128}, {150, 40, 256, 256, 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.size);
    OvpPreview preview = MakeQuadrantPreview(c.w, c.h, kRed, kGreen, kBlue, kWhite);
    const std::string in = dir.File("project.ovp"), out = dir.File("thumb.png");
    ASSERT_TRUE(WriteBytesFile(in, MakeOvpProjectBytes(&preview)));
    ProgramResult r = RunProgram({Thumbnailer(), "-s", std::to_string(c.size), in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    Png png = ReadPng(out);
    EXPECT_EQ(png.width, c.outW);
    EXPECT_EQ(png.height, c.outH);
    // Skips sampling when the pixel data does not match the size, so At cannot read past the
    // string.
    if (png.rgba.size() != std::size_t(png.width) * png.height * 4) continue;
    // Sampling each quadrant's centre checks that the picture was scaled, not cropped or flipped:
    // red top left, green top right, blue bottom left, white bottom right.
    EXPECT_EQ(png.At(png.width / 4, png.height / 4), kRed);
    EXPECT_EQ(png.At(3 * png.width / 4, png.height / 4), kGreen);
    EXPECT_EQ(png.At(png.width / 4, 3 * png.height / 4), kBlue);
    EXPECT_EQ(png.At(3 * png.width / 4, 3 * png.height / 4), kWhite);
    fs::remove(out);
  }
}

TEST(OvpThumbnailer, FailsCleanlyWritingNothing) {
  TempDir dir;
  OvpPreview preview = MakeQuadrantPreview(150, 100, kRed, kGreen, kBlue, kWhite);
  const std::vector<std::uint8_t> good = MakeOvpProjectBytes(&preview);
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  // Keeps the bytes up to the preview and appends two 4096 values as its claimed dimensions, with
  // no pixels after them.
  std::vector<std::uint8_t> huge(good.begin(), good.begin() + 28 + 8 + 20);  // up to the preview
  OvpAppendU32(huge, 4096);
  OvpAppendU32(huge, 4096);
  std::vector<std::uint8_t> png(8, 0);
  // A PNG signature padded to 200 bytes: a file of another type.
  const char sig[] = "\x89PNG\r\n\x1a\n";
  png.assign(sig, sig + 8);
  png.resize(200, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"no preview", MakeOvpProjectBytes(nullptr)},
               {"truncated", truncated},
               {"huge claimed preview", huge},
               {"not a project", png}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.File("in.ovp");
    ASSERT_TRUE(WriteBytesFile(in, c.bytes));
    ProgramResult r = RunProgram({Thumbnailer(), "-s", "128", in, dir.File("out.png")});
    EXPECT_EQ(r.status, 1) << r.err;
    // WritePngFile only renames a whole file into place, so a failure before that leaves no file
    // under the output name.
    EXPECT_FALSE(fs::exists(dir.File("out.png")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1) << "only the input is there";
  }
  // A failure keeps an older thumbnail of the same name as it was.
  TempDir::Write(dir.File("old.png"), "old");
  // A missing input fails before any PNG is written, so old.png keeps its content.
  EXPECT_EQ(RunProgram({Thumbnailer(), "-s", "128", dir.File("missing.ovp"), dir.File("old.png")}).status, 1);
  EXPECT_EQ(TempDir::Read(dir.File("old.png")), "old");
}

TEST(OvpThumbnailer, CommandLineErrors) {
  TempDir dir;
  // Each line is wrong in one way: no arguments, size 0, size 4097 above kMaxThumbnailSize,
  // trailing text in the size, another flag, and a missing output. All of them exit with 2.
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"-s", "0", "a", "b"}, {"-s", "4097", "a", "b"}, {"-s", "12x", "a", "b"},
        {"-x", "128", "a", "b"}, {"-s", "128", "a"}}) {
    args.insert(args.begin(), Thumbnailer());
    EXPECT_EQ(RunProgram(args).status, 2);
  }
}

// Registration into a private data folder, then the desktop's view of it.
class Registered : public testing::Test {
 protected:
  // Points XDG_DATA_HOME at a private folder, which the programs run by the tests inherit. The old
  // value, or its absence, is put back in TearDown.
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) m_oldDataHome = old;
    m_hadDataHome = old != nullptr;
    m_share = m_dir.File("share");
    ::setenv("XDG_DATA_HOME", m_share.c_str(), 1);
    // The program and the library, in a folder whose name needs quoting.
    m_bin = m_dir.File("odd \"50%\" folder");
    fs::create_directories(m_bin);
    const fs::path built = fs::path(Thumbnailer()).parent_path();
    // The program and library are copied together because the program loads the library from its
    // own folder. The entry written then names this folder, whose name needs quoting.
    fs::copy_file(Thumbnailer(), m_bin + "/ovp-thumbnailer");
    fs::copy_file(built / "libovpthumb.so", m_bin + "/libovpthumb.so");
  }
  void TearDown() override {
    if (m_hadDataHome) ::setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }
  std::string Entry() const { return m_share + "/thumbnailers/orvalen-project.thumbnailer"; }
  std::string Package() const { return m_share + "/mime/packages/orvalen-project.xml"; }

  TempDir m_dir;
  std::string m_share, m_bin, m_oldDataHome;
  bool m_hadDataHome = false;
};

TEST_F(Registered, ProjectTypeAndThumbnailerEntryWork) {
  const std::string program = m_bin + "/ovp-thumbnailer";
  // Registering twice must succeed, since each file is renamed over the previous one.
  for (int twice = 0; twice < 2; ++twice) {
    ProgramResult r = RunProgram({program, "--register"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ASSERT_TRUE(fs::exists(Entry()));
  ASSERT_TRUE(fs::exists(Package()));
  // mime.cache exists only if update-mime-database was found and ran.
  EXPECT_TRUE(fs::exists(m_share + "/mime/mime.cache")) << "the MIME database was refreshed";
  const std::string entry = TempDir::Read(Entry());
  EXPECT_NE(entry.find("MimeType=application/x-orvalen-project;\n"), std::string::npos) << entry;

  OvpPreview preview = MakeQuadrantPreview(120, 90, kRed, kGreen, kBlue, kWhite);
  const std::string project = m_dir.File("holiday.ovp");
  ASSERT_TRUE(WriteBytesFile(project, MakeOvpProjectBytes(&preview)));
  // gio matches the .ovp name against the glob of the installed package.
  ProgramResult type = RunProgram({"gio", "info", "-a", "standard::content-type", project});
  ASSERT_EQ(type.status, 0) << type.err;
  EXPECT_NE(type.out.find("standard::content-type: application/x-orvalen-project"), std::string::npos)
      << type.out;
  // By its first bytes as well, whatever its name.
  const std::string unnamed = m_dir.File("holiday");
  fs::copy_file(project, unnamed);
  type = RunProgram({"gio", "info", "-a", "standard::content-type", unnamed});
  EXPECT_NE(type.out.find("application/x-orvalen-project"), std::string::npos) << type.out;

  const std::string out = m_dir.File("cache 100%.png");
  ProgramResult run = RunProgram({"python3", SourceDir() + "/thumbnail/testing/run_thumbnailer_entry.py",
                                  Entry(), "256", project, out});
  ASSERT_EQ(run.status, 0) << run.err << "\n" << entry;
  Png png = ReadPng(out);
  // 120 × 90 at 256: 1 is not above 1.33, so the height is 256·90/120 = 192.
  EXPECT_EQ(png.width, 256);
  EXPECT_EQ(png.height, 192);
  // Pixel (10, 10) lies in the red top-left quadrant.
  EXPECT_EQ(png.At(10, 10), kRed);

  ASSERT_EQ(RunProgram({program, "--unregister"}).status, 0);
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_FALSE(fs::exists(Package()));
  // After unregistration and the refresh, gio no longer reports the project type.
  type = RunProgram({"gio", "info", "-a", "standard::content-type", project});
  EXPECT_EQ(type.out.find("application/x-orvalen-project"), std::string::npos) << type.out;
  EXPECT_EQ(RunProgram({program, "--unregister"}).status, 0) << "nothing left to remove is fine";
}

TEST_F(Registered, RegistrationReportsAFolderItCannotWrite) {
  // The data folder is a file: nothing can be made below it.
  TempDir::Write(m_share, "not a folder");
  ProgramResult r = RunProgram({m_bin + "/ovp-thumbnailer", "--register"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("registration failed"), std::string::npos) << r.err;
}

// The install step of the README, into a private prefix: what a desktop of
// any user then sees.
TEST(InstallScript, InstallsTypeThumbnailerAndProgramEntry) {
  TempDir dir;
  const std::string prefix = dir.File("prefix"), share = prefix + "/share";
  // A program path with a space, $ and %, each of which Exec quoting must carry through.
  const std::string program = dir.File("my $orvalen 100%/orvalen");
  const fs::path build = fs::path(Thumbnailer()).parent_path().parent_path();
  const char* names[] = {"PREFIX", "ORVALEN_PROGRAM", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
  std::vector<std::string> old;
  // An unset variable is recorded as \x01 so that the loop at the end can unset it again.
  for (const char* n : names) old.push_back(std::getenv(n) ? std::getenv(n) : "\x01");
  ::setenv("PREFIX", prefix.c_str(), 1);
  ::setenv("ORVALEN_PROGRAM", program.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dir.File("user-share").c_str(), 1);  // empty: only the system folder counts
  ::setenv("XDG_DATA_DIRS", share.c_str(), 1);

  const std::string script = SourceDir() + "/scripts/install-thumbnailer.sh";
  ProgramResult r = RunProgram({"bash", script, build.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(prefix + "/lib/orvalen/libovpthumb.so"));
  const std::string entry = share + "/thumbnailers/orvalen-project.thumbnailer";
  ASSERT_TRUE(fs::exists(entry));

  OvpPreview preview = MakeQuadrantPreview(150, 100, kRed, kGreen, kBlue, kWhite);
  const std::string project = dir.File("work.ovp");
  ASSERT_TRUE(WriteBytesFile(project, MakeOvpProjectBytes(&preview)));
  ProgramResult type = RunProgram({"gio", "info", "-a", "standard::content-type", project});
  EXPECT_NE(type.out.find("standard::content-type: application/x-orvalen-project"), std::string::npos)
      << type.out << type.err;
  const std::string out = dir.File("t.png");
  ProgramResult run = RunProgram({"python3", SourceDir() + "/thumbnail/testing/run_thumbnailer_entry.py", entry,
                                  "128", project, out});
  ASSERT_EQ(run.status, 0) << run.err;
  // 150 × 100 at 128 gives 128 × 85, so the width is 128.
  EXPECT_EQ(ReadPng(out).width, 128);

  // The program's entry opens project files with the program, its path
  // given back whole by a shell-like split of the Exec line.
  const std::string desktop = share + "/applications/orvalen.desktop";
  ProgramResult parsed = RunProgram(
      {"python3", SourceDir() + "/thumbnail/testing/run_thumbnailer_entry.py", "--argv", desktop, "Desktop Entry"});
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  // The split must give back the whole program path as one argument.
  EXPECT_EQ(parsed.out, program + "\n");
  EXPECT_NE(TempDir::Read(desktop).find("\nMimeType=application/x-orvalen-project;\n"), std::string::npos);
  // The entry shows the program's own icon, the picture its windows show.
  EXPECT_NE(TempDir::Read(desktop).find("\nIcon=orvalen\n"), std::string::npos);
  const std::string icon = share + "/icons/hicolor/256x256/apps/orvalen.png";
  ASSERT_TRUE(fs::exists(icon));
  // The installed icon is the build's icon, byte for byte.
  EXPECT_EQ(TempDir::Read(icon), TempDir::Read((build / "bin/Resources/orvalen.png").string()));
  EXPECT_EQ(ReadPng(icon).width, 256);

  r = RunProgram({"bash", script, "--uninstall", build.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(desktop));
  EXPECT_FALSE(fs::exists(icon));
  // Uninstall also removes the library folder under the prefix.
  EXPECT_FALSE(fs::exists(prefix + "/lib/orvalen"));
  type = RunProgram({"gio", "info", "-a", "standard::content-type", project});
  EXPECT_EQ(type.out.find("application/x-orvalen-project"), std::string::npos) << type.out;

  // Restores the four variables as they were before the test.
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (old[i] == "\x01") ::unsetenv(names[i]);
    else ::setenv(names[i], old[i].c_str(), 1);
  }
}
