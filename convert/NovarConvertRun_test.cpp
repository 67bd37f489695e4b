// The generation run on a real device (llvmpipe): files read back by
// ImageMagick and libtiff's tools, result lists, undo steps, variants, and
// what a failed, aborted or refused run leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertCallback.h"
#include "convert/ResultFile.h"
#include "convert/ResultWriter.h"
#include "framework/ResultFileTestSupport.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxPixelType.h"
#include "framework/VlxPrinter.h"
#include "framework/VlxPrinterQueue.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/HistoryElementNumber.h"
#include "model/HistoryGroup.h"
#include "platform/print/testing/CupsTestServer.h"

using namespace result_file_test;

namespace {

// Stops the run once its progress passes `after`.
class Stopper : public NovarConvertCallback {
 public:
  HRESULT OnConvertProgress(float fraction) override {
    ++reports;
    if (after >= 0 && fraction > after && !stopped) stopped = reports;
    return 0;
  }
  int IsGenerationAborted() override { return stopped ? 1 : 0; }
  float after = -1;
  int reports = 0;
  int stopped = 0;
};

class RunTest : public EngineFixtureOf<RunApplication> {
 protected:
  void SetUp() override {
    EngineFixtureOf::SetUp();
    if (HasFatalFailure()) return;
    app->tempFolder = temp.File("");
    app->tempFolder.pop_back();
    ASSERT_TRUE(engine->IsReady());
    engine->AddCallback(&stopper);
    info().LenseOrientation = ConvertInfo::kLenseStereo;
    ASSERT_EQ(info().SetLenseSize(60), S_OK);
  }

  // A layer over the middle `fraction` of the photo whose surfaces show
  // solid pictures of the given colours.
  ConvertInfo::Layer* AddSolidLayer(ConvertInfo::LayerGroup* group, const std::vector<Colour>& colours,
                                    float fraction = 1.0f, const char* name = "") {
    ConvertInfo::Layer* layer = model_test::AddLayer(group);
    layer->Position = {0.5f, 0.5f, 0};
    layer->Scale = {fraction, fraction, 0};
    layer->PixelWidth = 64;
    layer->PixelHeight = 40;
    for (const Colour& c : colours) {
      ConvertInfo::Sublayer* sub = model_test::AddImage(info(), 64, 40);
      std::snprintf(sub->Name, sizeof sub->Name, "%s", name);
      sub->Pixels = std::make_unique<TextureCache>(video, "", 64, 40, 2048, 2048, FALSE, TextureCache::kRgba);
      EXPECT_EQ(sub->Pixels->Allocate(TRUE), 0);
      BYTE* p = sub->Pixels->GetPixels();
      for (int i = 0; i < 64 * 40; ++i, p += 4) p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
      EXPECT_EQ(sub->Pixels->CreateTexture(&sub->Texture), 0);
      ConvertInfo::Surface* s = model_test::AddSurface(layer, sub);
      s->Position = {0.5f, 0.5f, 0};
      s->Scale = {1, 1, 0};
    }
    return layer;
  }
  // A replacing layer over the whole photo, one surface a colour: a
  // variant each.
  void AddReplacingLayer(const std::vector<Colour>& colours, const char* name = "") {
    ConvertInfo::Layer* replacing = AddSolidLayer(model_test::AddGroup(info()), colours, 1.0f, name);
    replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
    for (ConvertInfo::Surface* s = replacing->Surfaces->Next; s; s = s->Next) {
      s->CanvasPosition = {0.5f, 0.5f, 0};
      s->CanvasSize = {1, 1, 0};
    }
  }
  // The lens print goes to `name` in the output folder.
  std::string SaveLensPrintAs(const std::string& name) {
    const std::string path = out.File(name);
    info().SaveFlags[1] = 1;
    std::snprintf(info().OutputFileNames[1], sizeof info().OutputFileNames[1], "%s", path.c_str());
    return path;
  }
  // RGB rows of a file as ImageMagick reads it.
  Bytes Decode(const std::string& path) {
    const std::string raw = temp.File("decoded.rgb");
    std::filesystem::remove(raw);
    ProgramResult r = RunProgram({"convert", path, "-depth", "8", "rgb:" + raw});
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFileBytes(raw);
  }
  static bool Near(const std::uint8_t* p, Colour c, int tolerance = 2) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
  }

  Stopper stopper;
  TempDir temp;
  TempDir out;
};

constexpr Colour kBlue{20, 40, 210};

// Copies a file a test made under $ORVALEN_PICTURES (nothing when unset),
// to be looked at.
void KeepToLookAt(const std::string& path, const std::string& name) {
  const char* folder = std::getenv("ORVALEN_PICTURES");
  if (!folder) return;
  std::error_code ignored;
  std::filesystem::copy_file(path, std::string(folder) + "/" + name, std::filesystem::copy_options::overwrite_existing,
                             ignored);
}
constexpr std::uint32_t kW = 4251, kH = 2834;

TEST_F(RunTest, ALensPrintIsWrittenListedAndRecordedForUndo) {
  ConvertInfo::LayerGroup* group = model_test::AddGroup(info());
  AddSolidLayer(group, std::vector<Colour>(12, kLayerRed));
  AddSolidLayer(group, {kLayerGreen}, 0.3f);
  const std::string path = SaveLensPrintAs("print.tif");
  info().PageOffsets[0] = VlxVector3(-50, -50, 0);

  ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  EXPECT_TRUE(app->gui.messages.empty());
  const Bytes rgb = Decode(path);
  ASSERT_EQ(rgb.size(), std::size_t(kW) * kH * 3);
  auto at = [&](std::uint32_t x, std::uint32_t y) { return &rgb[(std::size_t(y) * kW + x) * 3]; };
  EXPECT_TRUE(Near(at(kW / 2, kH / 2), kLayerGreen)) << "the front layer in the middle";
  EXPECT_TRUE(Near(at(400, 400), kLayerRed)) << "the back layer around it";
  EXPECT_TRUE(Near(at(kW - 400, kH - 400), kLayerRed));
  // The margins hold the lens pattern: black and white only.
  for (std::uint32_t x = 0; x < 200; ++x) {
    const std::uint8_t* p = at(x, 50);
    EXPECT_TRUE(Near(p, {0, 0, 0}) || Near(p, {255, 255, 255})) << x;
  }

  ResultFile* list = info().GetResultFile(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_STREQ(list->GetImage(0)->GetName(), path.c_str());
  EXPECT_STREQ(list->GetImage(0)->GetTitle(), path.c_str());
  EXPECT_EQ(app->printTypes, (std::vector<std::string>{"-0", "+0"}));
  // No printer: the offset stays, and the undo step records it as it is.
  History& history = app->model.history;
  ASSERT_EQ(history.GetCount(), 1u);
  EXPECT_EQ(FilesIn(out.File("").substr(0, out.File("").size() - 1)), std::vector<std::string>{"print.tif"});
}

TEST_F(RunTest, EveryVariantOfAReplacingLayerIsItsOwnFile) {
  AddReplacingLayer({kLayerRed, kLayerGreen, kBlue}, "Sky");
  app->gui.generationType = ConvertInfo::kOutputAnagliph;

  ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  ResultFile* list = info().GetResultFile(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 3u);
  const Colour colours[] = {kLayerRed, kLayerGreen, kBlue};
  for (std::uint32_t m = 0; m < 3; ++m) {
    const std::string name = list->GetImage(m)->GetName();
    char variant[16];
    std::snprintf(variant, sizeof variant, "_r%02u.tif", m + 1);
    EXPECT_NE(name.find(variant), std::string::npos) << name;
    EXPECT_EQ(name.rfind(app->tempFolder, 0), 0u) << "a temporary result: " << name;
    char title[16];
    std::snprintf(title, sizeof title, ")[%02u]", m + 1);
    EXPECT_EQ(std::string(list->GetImage(m)->GetTitle()), std::string("gui_print_type_anagliph(") + name + title);
    const Bytes rgb = Decode(name);
    ASSERT_EQ(rgb.size(), 510u * 340 * 3);
    // The anaglyph keeps red from the left eye and green and blue from the
    // right; both eyes see the same solid picture.
    EXPECT_TRUE(Near(&rgb[(170 * 510 + 255) * 3], colours[m])) << m;
  }
}

// A result whose file name takes nearly all 255 bytes a name may have, in a
// folder short enough that the whole path stays within the project's
// 260-byte field: generated under that name, with nothing left beside it.
TEST_F(RunTest, AResultWithA245ByteFileNameIsGenerated) {
  char folder[] = "/tmp/oXXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string name = std::string(241, 'a') + ".tif";
  const std::string path = std::string(folder) + "/" + name;
  ASSERT_EQ(name.size(), 245u);
  ASSERT_LT(path.size(), std::size_t{ConvertInfo::kPathSize});
  AddSolidLayer(model_test::AddGroup(info()), {kLayerRed});
  app->gui.generationType = ConvertInfo::kOutputAnagliph;
  info().SaveFlags[ConvertInfo::GetOutputSaveFlag(ConvertInfo::kOutputAnagliph)] = 1;
  std::snprintf(info().OutputFileNames[ConvertInfo::GetOutputFileNameSlot(ConvertInfo::kOutputAnagliph)],
                ConvertInfo::kPathSize, "%s", path.c_str());

  const HRESULT hr = engine->ProcessNewVariant();
  const std::vector<std::string> files = FilesIn(folder);
  const Bytes rgb = std::filesystem::exists(path) ? Decode(path) : Bytes();
  std::filesystem::remove_all(folder);
  ASSERT_EQ(hr, 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  EXPECT_TRUE(app->gui.messages.empty());
  EXPECT_EQ(files, std::vector<std::string>{name});
  ASSERT_EQ(rgb.size(), 510u * 340 * 3);
  EXPECT_TRUE(Near(&rgb[(170 * 510 + 255) * 3], kLayerRed));
}

// A temporary folder of 600 bytes of Cyrillic names (2 bytes a letter):
// every variant's temporary result is made under its whole name, and its
// title keeps the whole name and its variant number.
TEST_F(RunTest, TemporaryResultsInA600ByteCyrillicFolderKeepTheirWholeNamesAndTitles) {
  std::string deep = temp.File("");
  deep.pop_back();
  for (int i = 0; deep.size() < 600; ++i) deep += "/Временные файлы " + std::to_string(i);
  std::filesystem::create_directories(deep);
  app->tempFolder = deep;
  AddReplacingLayer({kLayerRed, kBlue});
  app->gui.generationType = ConvertInfo::kOutputAnagliph;

  ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  EXPECT_TRUE(app->gui.messages.empty());
  ResultFile* list = info().GetResultFile(ConvertInfo::kOutputAnagliph);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2u);
  const Colour colours[] = {kLayerRed, kBlue};
  std::vector<std::string> made;
  for (std::uint32_t m = 0; m < 2; ++m) {
    const std::string name = list->GetImage(m)->GetName();
    EXPECT_EQ(name.rfind(deep + "/", 0), 0u) << name;
    made.push_back(name.substr(deep.size() + 1));
    char number[16];
    std::snprintf(number, sizeof number, "[%02u]", m + 1);
    EXPECT_EQ(std::string(list->GetImage(m)->GetTitle()), "gui_print_type_anagliph(" + name + ")" + number);
    const Bytes rgb = Decode(name);
    ASSERT_EQ(rgb.size(), 510u * 340 * 3);
    EXPECT_TRUE(Near(&rgb[(170 * 510 + 255) * 3], colours[m])) << m;
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(FilesIn(deep), made) << "nothing but the results is left in the folder";
}

// A task that stays queued until released, for the name refusal.
class HeldTask : public VlxPrinterQueue::Task {
 public:
  HeldTask(std::string name, std::mutex* m, std::condition_variable* cv, bool* release)
      : m_name(std::move(name)), m_mutex(m), m_cv(cv), m_release(release) {}
  const char* GetName() override { return m_name.c_str(); }
  HRESULT Execute() override {
    std::unique_lock<std::mutex> lock(*m_mutex);
    m_cv->wait(lock, [this] { return *m_release; });
    return 0;
  }
  Task* CreateQueuedCopy(VlxPrinter::Printer*) override { return new HeldTask(m_name, m_mutex, m_cv, m_release); }

 private:
  std::string m_name;
  std::mutex* m_mutex;
  std::condition_variable* m_cv;
  bool* m_release;
};

TEST_F(RunTest, AFileAQueuedPrintStillUsesRefusesTheRunBeforeAnythingIsWritten) {
  AddSolidLayer(model_test::AddGroup(info()), {kLayerRed});
  const std::string path = SaveLensPrintAs("print.tif");
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  VlxPrinterQueue queue;
  app->queue = &queue;
  std::string upper = path;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  HeldTask held(upper, &m, &cv, &release);
  ASSERT_EQ(queue.AddTask(&held, reinterpret_cast<VlxPrinter::Printer*>(1)), S_OK);

  EXPECT_EQ(engine->ProcessNewVariant(), 0);
  ASSERT_EQ(app->gui.messages.size(), 1u);
  EXPECT_NE(app->gui.messages[0].second.find("message_error_cannot_write_used_file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(info().GetResultFile(0), nullptr);
  EXPECT_TRUE(app->printTypes.empty());
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  queue.WaitUntilEmpty();
}

// What a run that does not finish leaves: the earlier print, its list,
// its print-type entry and page offset, and no file of its own.
class BrokenRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    AddSolidLayer(model_test::AddGroup(info()), {kLayerRed});
    path = SaveLensPrintAs("print.tif");
    ASSERT_EQ(engine->ProcessNewVariant(), 0);
    before = ReadFileBytes(path);
    ASSERT_FALSE(before.empty());
    list = info().GetResultFile(0);
    info().PageOffsets[0] = VlxVector3(12, 34, 0);
    app->printTypes.clear();
  }
  void ExpectNothingChanged(const char* what) {
    EXPECT_EQ(ReadFileBytes(path), before) << what;
    EXPECT_EQ(info().GetResultFile(0), list) << what;
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(info().PageOffsets[0].x, 12) << what;
    EXPECT_EQ(info().PageOffsets[0].y, 34) << what;
    EXPECT_TRUE(app->printTypes.empty()) << what;
    EXPECT_EQ(FilesIn(out.File("").substr(0, out.File("").size() - 1)), std::vector<std::string>{"print.tif"})
        << what;
    EXPECT_EQ(app->model.history.GetCount(), 1u) << what;
  }
  std::string path;
  Bytes before;
  ResultFile* list = nullptr;
};

TEST_F(BrokenRun, AFullDiskShowsTheFileMessageAndKeepsThePreviousPrint) {
  {
    FileSizeLimit full(4096);
    EXPECT_EQ(engine->ProcessNewVariant(), STG_E_MEDIUMFULL);
  }
  ASSERT_EQ(app->gui.messages.size(), 1u);
  EXPECT_NE(app->gui.messages[0].second.find("message_error_cannot_create_file"), std::string::npos);
  ExpectNothingChanged("full disk");
}

// A print cut into parts, and the last part's name refuses the new file:
// the run replaces none of its parts, and the list keeps naming the
// earlier print.
TEST_F(BrokenRun, ARefusedRenameOfALaterPartPutsBackTheEarlierParts) {
  struct PartLimit {
    explicit PartLimit(std::uint64_t bytes) { ResultWriter::SetTiffPartLimitForTesting(bytes); }
    ~PartLimit() { ResultWriter::SetTiffPartLimitForTesting(0); }
  } limit(std::uint64_t(kW) * 3 * kH / 2);
  ASSERT_EQ(engine->ProcessNewVariant(), 0);
  const std::string folder = out.File("").substr(0, out.File("").size() - 1);
  std::vector<std::string> names = FilesIn(folder);
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 2u);
  std::vector<Bytes> earlier;
  for (const std::string& name : names) earlier.push_back(ReadFileBytes(out.File(name)));
  ResultFile* earlierList = info().GetResultFile(0);
  const std::string refused = out.File(names.back());
  std::filesystem::remove(refused);
  std::filesystem::create_directory(refused);
  WriteFileBytes(refused + "/keep", Bytes{'k'});

  info().PageOffsets[0] = VlxVector3(-80, 60, 0);  // a page that differs from the earlier one
  app->gui.messages.clear();
  EXPECT_TRUE(FAILED(engine->ProcessNewVariant()));
  ASSERT_EQ(app->gui.messages.size(), 1u);
  EXPECT_NE(app->gui.messages[0].second.find("message_error_cannot_create_file"), std::string::npos);
  for (std::size_t i = 0; i + 1 < names.size(); ++i)
    EXPECT_EQ(ReadFileBytes(out.File(names[i])), earlier[i]) << names[i];
  EXPECT_EQ(info().GetResultFile(0), earlierList);
  std::vector<std::string> left = FilesIn(folder);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, names) << "nothing staged or set aside is left";
}

TEST_F(BrokenRun, AnAbortStopsWithinATileAndLeavesNothingOfTheRun) {
  stopper.after = 0.7f;  // inside the tiles, which take 0.4 to 1
  EXPECT_EQ(engine->ProcessNewVariant(), 0);
  EXPECT_LE(stopper.reports - stopper.stopped, 1) << "one tile at most after the request";
  EXPECT_TRUE(app->gui.messages.empty());
  ExpectNothingChanged("abort");
}

TEST_F(RunTest, ACmykPrintHoldsTheInksOfItsColours) {
  AddSolidLayer(model_test::AddGroup(info()), {kLayerRed});
  app->icmMode = 1;
  const std::string path = SaveLensPrintAs("cmyk.tif");
  ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  ProgramResult tiff = RunProgram({"tiffinfo", path});
  EXPECT_NE(tiff.out.find("separated"), std::string::npos) << tiff.out;
  const std::string raw = temp.File("cmyk.raw");
  ProgramResult r = RunProgram({"convert", path, "-depth", "8", "cmyk:" + raw});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes cmyk = ReadFileBytes(raw);
  ASSERT_EQ(cmyk.size(), std::size_t(kW) * kH * 4);
  // K is the smallest inverted channel; each ink is scaled into what is
  // left above K.
  const int k = 255 - std::max({kLayerRed.r, kLayerRed.g, kLayerRed.b});
  auto ink = [k](int v) { return (255 - v - k) * 255 / (255 - k); };
  const std::uint8_t* p = &cmyk[(std::size_t(kH / 2) * kW + kW / 2) * 4];
  EXPECT_NEAR(p[0], ink(kLayerRed.r), 2);
  EXPECT_NEAR(p[1], ink(kLayerRed.g), 2);
  EXPECT_NEAR(p[2], ink(kLayerRed.b), 2);
  EXPECT_NEAR(p[3], k, 2);
  const Bytes rgb = Decode(path);
  EXPECT_TRUE(Near(&rgb[(std::size_t(kH / 2) * kW + kW / 2) * 3], kLayerRed)) << "back to RGB";
}

// An anaglyph's formulas work on light; in CMYK its inks are those of the
// RGB anaglyph of the same project, whichever the anaglyph type. Four
// strips of stereo pairs: white and black eyes, two colours, and two greys
// seen alike by both eyes.
TEST_F(RunTest, ACmykAnaglyphHoldsTheInksOfTheRgbAnaglyph) {
  const Colour pairs[][2] = {{{255, 255, 255}, {0, 0, 0}},
                             {{200, 100, 50}, {30, 140, 240}},
                             {{128, 128, 128}, {128, 128, 128}},
                             {{60, 60, 60}, {60, 60, 60}}};
  ConvertInfo::LayerGroup* group = model_test::AddGroup(info());
  for (int i = 0; i < 4; ++i) {
    ConvertInfo::Layer* strip = AddSolidLayer(group, {pairs[i][0], pairs[i][1]});
    strip->Position = {0.125f + 0.25f * float(i), 0.5f, 0};
    strip->Scale = {0.25f, 1, 0};
  }
  app->gui.generationType = ConvertInfo::kOutputAnagliph;
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "anaglyph type " << type);
    app->anagliphType = type;
    app->icmMode = 0;
    ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
    const Bytes rgb = Decode(info().GetResultFile(1)->GetImage(0)->GetName());
    ASSERT_EQ(rgb.size(), 510u * 340 * 3);
    app->icmMode = 1;
    ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
    const std::string path = info().GetResultFile(1)->GetImage(0)->GetName();
    KeepToLookAt(path, "anaglyph_cmyk_" + std::to_string(type) + ".tif");
    EXPECT_EQ(info().GetResultFile(1)->GetImage(0)->GetColorMode(), ResultWriter::kColourCMYK);
    const std::string raw = temp.File("anaglyph.cmyk");
    ProgramResult r = RunProgram({"convert", path, "-depth", "8", "cmyk:" + raw});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes cmyk = ReadFileBytes(raw);
    ASSERT_EQ(cmyk.size(), 510u * 340 * 4);
    int failures = 0;
    for (std::size_t i = 0; i < 510u * 340; ++i) {
      const BYTE bgra[4] = {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], 255};
      BYTE kymca[5];
      RgbToCmyk(kymca, bgra);
      const int due[4] = {kymca[3], kymca[2], kymca[1], kymca[0]};
      for (int ink = 0; ink < 4; ++ink)
        if (std::abs(cmyk[i * 4 + ink] - due[ink]) > 1 && ++failures <= 5)
          ADD_FAILURE() << "pixel (" << i % 510 << ", " << i / 510 << ") ink " << ink << " is "
                        << int(cmyk[i * 4 + ink]) << ", RgbToCmyk of the RGB page gives " << due[ink];
    }
    EXPECT_EQ(failures, 0);
  }
}

// A preview that cannot be made (no preview texture can hold a step of the
// page) leaves the list entry without one; the page is still written and
// listed, and the failure is logged.
TEST_F(RunTest, APreviewThatCannotBeMadeKeepsThePageAndItsListEntry) {
  struct PreviewLimit {
    PreviewLimit() { ResultFile::Image::SetMaxTextureSize(1, 1); }
    ~PreviewLimit() { ResultFile::Image::SetMaxTextureSize(1024, 1024); }
  } limit;
  AddSolidLayer(model_test::AddGroup(info()), {kLayerRed});
  const std::string path = SaveLensPrintAs("print.tif");
  ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  EXPECT_TRUE(app->gui.messages.empty());
  ResultFile* list = info().GetResultFile(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_STREQ(list->GetImage(0)->GetName(), path.c_str());
  const Bytes rgb = Decode(path);
  ASSERT_EQ(rgb.size(), std::size_t(kW) * kH * 3);
  EXPECT_TRUE(Near(&rgb[(std::size_t(kH / 2) * kW + kW / 2) * 3], kLayerRed));
  EXPECT_EQ(list->GetImage(0)->GetPreviewTextureScale().x, 0.0f) << "nothing of the preview is shown";
  EXPECT_NE(VlxErrorLog::Instance()->GetMemoryText().find("The preview of " + path), std::string::npos);
  EXPECT_EQ(app->printTypes, (std::vector<std::string>{"-0", "+0"}));
  EXPECT_EQ(app->model.history.GetCount(), 1u);
}

// A run that cannot start says why, before anything is written.
TEST_F(RunTest, ARunThatCannotStartNamesItsCause) {
  // Two replacing layers of 100 and 101 pictures: 10100 variants.
  ConvertInfo::LayerGroup* group = model_test::AddGroup(info());
  for (int count : {100, 101}) {
    ConvertInfo::Layer* replacing = AddSolidLayer(group, std::vector<Colour>(std::size_t(count), kLayerRed));
    replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
    for (ConvertInfo::Surface* s = replacing->Surfaces->Next; s; s = s->Next) {
      s->CanvasPosition = {0.5f, 0.5f, 0};
      s->CanvasSize = {1, 1, 0};
    }
  }
  SaveLensPrintAs("print.tif");
  EXPECT_LT(engine->ProcessNewVariant(), 0);
  ASSERT_EQ(app->gui.messages.size(), 1u);
  EXPECT_NE(app->gui.messages[0].second.find("message_error_too_many_variants"), std::string::npos);

  app->gui.messages.clear();
  app->missingEffect = "Effects/NovarStereo.fx";
  NovarConvert unready(video, app.get());
  EXPECT_EQ(unready.Init(), 0);
  EXPECT_LT(unready.ProcessNewVariant(), 0);
  ASSERT_EQ(app->gui.messages.size(), 1u);
  EXPECT_NE(app->gui.messages[0].second.find("message_error_effects_not_loaded"), std::string::npos);

  EXPECT_TRUE(FilesIn(out.File("").substr(0, out.File("").size() - 1)).empty());
  EXPECT_EQ(info().GetResultFile(0), nullptr);
}

// The anaglyph is a 300 dpi picture: its TIFF and its list entry say so,
// and printed, its 510 x 340 pixels cover 1.7 x 1.13 inches of paper (the
// 43 x 28 mm its panel shows).
TEST_F(RunTest, TheAnaglyphPrintsAtThreeHundredDpi) {
  orvalen_test::CupsTestServer server;
  std::string why;
  if (!server.Start(&why)) GTEST_SKIP() << why;
  AddSolidLayer(model_test::AddGroup(info()), {kBlue, kBlue});
  app->gui.generationType = ConvertInfo::kOutputAnagliph;
  ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
  ResultFile::Image* image = info().GetResultFile(1)->GetImage(0);
  EXPECT_EQ(image->GetDpiX(), 300u);
  EXPECT_EQ(image->GetDpiY(), 300u);
  const ProgramResult tiff = RunProgram({"tiffinfo", image->GetName()});
  // Without a unit tag the resolution is per inch.
  EXPECT_NE(tiff.out.find("Resolution: 300, 300\n"), std::string::npos) << tiff.out;

  VlxPrinter printers(nullptr);
  ASSERT_EQ(printers.EnumPrinters(), S_OK);
  VlxPrinter::Printer* printer = printers.FindPrinter(server.Queue().c_str());
  ASSERT_NE(printer, nullptr);
  info().PageOffsets[1] = VlxVector3(254, 254, 0);  // an inch from the paper's corner
  {
    VlxPrinterQueue queue;
    ASSERT_EQ(queue.AddTask(image, printer), S_OK);
    queue.WaitUntilEmpty();
    EXPECT_EQ(queue.HasErrors(), 0);
  }
  ASSERT_EQ(orvalen_test::CupsTestServer::WaitUntilIdle(server.Queue()), 1);
  KeepToLookAt(server.Output(), "anaglyph_print.pdf");
  orvalen_test::Raster page;
  ASSERT_TRUE(orvalen_test::RenderFirstPage(server.Output(), 100, &page));
  server.Stop();
  auto inked = [&](int x, int y) {
    const unsigned char* p = page.At(x, y);
    return p[0] < 200 || p[1] < 200 || p[2] < 200;
  };
  // The picture's extent through its middle, at 100 dots an inch.
  int across = 0, down = 0;
  for (int x = 0; x < page.width; ++x) across += inked(x, 100 + 57);
  for (int y = 0; y < page.height; ++y) down += inked(100 + 85, y);
  EXPECT_NEAR(across, 170, 2);
  EXPECT_NEAR(down, 113, 2);
  EXPECT_TRUE(inked(102, 102));
  EXPECT_FALSE(inked(97, 102)) << "the picture starts an inch from the paper's corner";
}

TEST_F(RunTest, PsdAndJpsResultsAreReadByImageMagick) {
  AddSolidLayer(model_test::AddGroup(info()), {kBlue});
  for (const char* name : {"print.psd", "print.jps"}) {
    const std::string path = SaveLensPrintAs(name);
    ASSERT_EQ(engine->ProcessNewVariant(), 0) << name;
    const std::string file = GetResultFileKind(path.c_str()) == ResultWriter::kJps ? "jpeg:" + path : path;
    const Bytes rgb = Decode(file);
    ASSERT_EQ(rgb.size(), std::size_t(kW) * kH * 3) << name;
    EXPECT_TRUE(Near(&rgb[(std::size_t(kH / 2) * kW + kW / 2) * 3], kBlue, 6)) << name;
  }
}

}  // namespace
