/*
 * Drives start-up reading and `SaveSettings` through `Started`, which builds the application with
 * a real model and an update manager, then runs `OnPreCreate` and `LoadParameters` against the
 * test folder's settings file. `ReadKeys` describes every key as a row: the file value, the
 * default, the expected reading, the out-of-range values and a getter. The loops start a fresh
 * application for each row and case. Other tests write settings and start again, feed damaged
 * files, and exercise the lens database. The crash-dump singleton is shared, so it is reset after
 * being changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <functional>
#include <string>

#include "app/ConvertDXAppTestSupport.h"
#include "framework/VlxCrashDump.h"
#include "framework/VlxSettingsFile.h"
#include "framework/VlxUpdateManager.h"

namespace {

// The application with a real model in its slot, read as at start-up.
struct Started {
  // The folder parameter is otherwise unused; taking it makes every caller create a
  // `TestDataFolder` before the application exists.
  explicit Started(const TestDataFolder& folder) : app("Orvalen(x64) 3.6.1.1", nullptr, "") {
    (void)folder;
    model = std::make_unique<ConvertInfo>(&app, nullptr);
    ConvertDXAppTestAccess::SetParts(app, model.get(), nullptr, nullptr, nullptr);
    // `updates` is initialised before `app`, being declared first. After `SetUpdateManager` the
    // slot holds the manager, and this object's own reference is released.
    updates->SetCallback(&app);
    app.SetUpdateManager(updates);
    updates->Release();
    app.OnPreCreate();
    app.LoadParameters();
  }
  ~Started() {
    ConvertDXAppTestAccess::ClearParts(app);
    // Clearing the parts first leaves the application pointing at no model when `model` is
    // destroyed.
    app.ShutdownManagers();  // drops the slot's reference, as Destroy does
  }
  VlxUpdateManager* updates = new VlxUpdateManager();
  ConvertDXApp app;
  std::unique_ptr<ConvertInfo> model;
};

struct Key {
  const char* section;
  const char* key;
  // The string is written verbatim after "key=".
  const char* fileValue;  // written to the file before the start
  std::string defaultValue;
  std::string readValue;  // what the program then holds ("" : not read)
  std::function<std::string(Started&)> get;
  // Values outside the key's range: each leaves the default.
  std::vector<const char*> outOfRange = {};
};

std::string Int(int v) { return std::to_string(v); }
// `%g` prints 62.5 as "62.5" and 70 as "70", matching the strings in the table.
std::string Num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::vector<Key> ReadKeys() {
  using S = Started;
  using A = ConvertDXAppTestAccess;
  return {
      {"Window", "Width", "800", "1024", "800", [](S& s) { return Int(s.app.GetWidth()); },
       {"319", "16385", "-1", "0"}},
      {"Window", "Height", "600", "768", "600", [](S& s) { return Int(s.app.GetHeight()); },
       {"239", "16385", "-5"}},
      {"Window", "OffsetX", "12", "0", "12", [](S& s) { return Int(A::X(s.app)); },
       {"-16385", "99999999999"}},
      {"Window", "OffsetY", "34", "0", "34", [](S& s) { return Int(A::Y(s.app)); },
       {"16385", "-99999999999"}},
      {"Window", "Maximized", "0", "1", "0", [](S& s) { return Int(A::Maximized(s.app)); },
       {"2", "-1"}},
      {"Window", "ForceUseMultimonitor", "1", "0", "1", [](S& s) { return Int(A::ForceTwoHeads(s.app)); },
       {"2", "-1"}},
      {"Setup", "ForceSoftwareVertexProcessing", "1", "0", "1",
       [](S& s) { return Int(A::SoftwareVertexProcessing(s.app)); },
       {"2", "-1"}},
      {"Setup", "ForceMaxTextureSize", "256", "0", "256", [](S& s) { return Int(A::ForcedMaxTextureSize(s.app)); },
       {"-1", "65537"}},
      {"Preferences", "Multimonitor", "1", "0", "1", [](S& s) { return Int(s.app.GetMultiMonitor()); },
       {"2", "-1"}},
      {"Parameters", "ICM_mode", "1", "0", "1", [](S& s) { return Int(A::IcmMode(s.app)); },
       {"2", "-1"}},
      {"AutomaticUpdates", "SkipUpdateMessagesAboutVersion", "3.7.0.0", "", "3.7.0.0",
       [](S& s) { return A::SkippedUpdateVersion(s.app); }},
      {"AutomaticUpdates", "UpdateType", "2", "0", "2", [](S& s) { return Int(s.updates->GetUpdateType()); },
       {"3", "-1"}},
      {"Parameters", "HorizontalPhoto", "0", "1", "0", [](S& s) { return Int(s.model->HorizontalPhoto); },
       {"2", "-1", "150"}},
      {"Parameters", "LenseSize", "62.5", "70", "62.5", [](S& s) { return Num(s.model->GetLenseSize()); },
       {"4.99", "150.5", "nan", "inf", "-inf", "1e308"}},
      {"Parameters", "LenseOrientation", "1", "2", "1", [](S& s) { return Int(s.model->LenseOrientation); },
       {"0", "3", "-2"}},
      {"Parameters", "DepthSetupType", "1", "0", "1", [](S& s) { return Int(s.model->DepthSetupType); },
       {"2", "-1"}},
      {"Parameters", "LenseSetupType", "0", "1", "0", [](S& s) { return Int(s.model->LenseSetupType); },
       {"2", "-1"}},
      {"Parameters", "LenseType", "Lens 75 LPI", "", "Lens 75 LPI",
       [](S& s) { return std::string(s.model->LenseType); }},
      {"Parameters", "ViewDistance", "45.5", "30", "45.5", [](S& s) { return Num(s.model->ViewDistance); },
       {"0", "-30", "10001", "nan", "inf", "1e39"}},
      {"Parameters", "ViewAngle", "3.25", "0", "3.25", [](S& s) { return Num(s.model->ViewAngle); },
       {"-3.25", "170.5", "nan", "-inf"}},
      {"LoadDialog", "LayersAsSurfaces", "0", "1", "0", [](S& s) { return Int(s.app.m_layersAsSurfaces); },
       {"2", "-1"}},
      {"LoadDialog", "LayersInGroupAsSurfaces", "0", "1", "0",
       [](S& s) { return Int(s.app.m_layersInGroupAsSurfaces); },
       {"2", "-1"}},
      {"Preferences", "FloatingMenu", "1", "0", "1", [](S& s) { return Int(s.app.m_floatingMenu); },
       {"2", "-1"}},
      {"Preferences", "ShowTransparentBackground", "0", "1", "0",
       [](S& s) { return Int(s.app.m_showTransparentBackground); },
       {"2", "-1"}},
      {"Preferences", "InvertShiftWhenScale", "0", "1", "0", [](S& s) { return Int(s.app.m_invertShiftWhenScale); },
       {"2", "-1"}},
      {"Preferences", "AddLayerNamesToReplacingFiles", "1", "0", "1",
       [](S& s) { return Int(s.app.m_addLayerNamesToReplacingFiles); },
       {"2", "-1"}},
      {"Preferences", "SetCanvasByFirstFile", "0", "1", "0", [](S& s) { return Int(s.app.m_setCanvasByFirstFile); },
       {"2", "-1"}},
      {"Preferences", "AntialiasingEnable", "0", "1", "0", [](S& s) { return Int(s.app.m_antialiasingEnable); },
       {"2", "-1"}},
      {"Preferences", "UseSeparateDPI", "1", "0", "1", [](S& s) { return Int(s.app.m_useSeparateDPI); },
       {"2", "-1"}},
  };
}

// Three fresh starts per key: with no file, with the value, and with an empty value. The empty
// value must give the default just as a missing key does.
TEST(ConvertDXAppSettings, EveryKeyHasItsDefaultIsReadAndAnEmptyValueCountsAsMissing) {
  for (const Key& k : ReadKeys()) {
    const std::string id = std::string(k.section) + " " + k.key;
    {
      TestDataFolder folder;  // no settings file at all
      Started s(folder);
      EXPECT_EQ(k.get(s), k.defaultValue) << id << " default";
    }
    {
      TestDataFolder folder;
      folder.WriteSettings(std::string("[") + k.section + "]\n" + k.key + "=" + k.fileValue + "\n");
      Started s(folder);
      EXPECT_EQ(k.get(s), k.readValue) << id << " read";
    }
    {
      TestDataFolder folder;
      folder.WriteSettings(std::string("[") + k.section + "]\n" + k.key + "=\n");
      Started s(folder);
      EXPECT_EQ(k.get(s), k.defaultValue) << id << " empty";
    }
  }
}

TEST(ConvertDXAppSettings, SaveSettingsWritesEveryKeyAndReadsBackTheSame) {
  TestDataFolder folder;
  {
    Started s(folder);
    s.model->HorizontalPhoto = 0;
    s.model->Resolution = 600;
    s.model->ResolutionAlong = 300;
    ASSERT_EQ(s.model->SetLenseSize(62.5), S_OK);
    std::snprintf(s.model->LenseType, sizeof s.model->LenseType, "%s", "Lens 75");
    s.model->ViewDistance = 45.5f;
    s.app.m_floatingMenu = 1;
    s.app.m_useSeparateDPI = 1;
    s.updates->SetUpdateType(1);
    VlxCrashDump::Instance()->SetReportsSendMode(2);
    ASSERT_EQ(s.app.SaveSettings(), 1);
  }
  const std::string ini = folder.Settings();
  struct {
    const char* section;
    const char* key;
    const char* value;
  } written[] = {
      {"Parameters", "HorizontalPhoto", "0"},   {"Parameters", "Resolution", "600"},
      {"Parameters", "ResolutionAlong", "300"}, {"Parameters", "LenseSize", "62.500000"},
      {"Parameters", "LenseOrientation", "2"},  {"Parameters", "ICM_mode", "0"},
      {"Parameters", "DepthSetupType", "0"},    {"Parameters", "LenseSetupType", "1"},
      {"Parameters", "LenseType", "Lens 75"},   {"Parameters", "ViewDistance", "45.500000"},
      {"Parameters", "ViewAngle", "0.000000"},  {"LoadDialog", "LayersAsSurfaces", "1"},
      {"LoadDialog", "LayersInGroupAsSurfaces", "1"}, {"Preferences", "FloatingMenu", "1"},
      {"Preferences", "ShowTransparentBackground", "1"}, {"Preferences", "InvertShiftWhenScale", "1"},
      {"Preferences", "AddLayerNamesToReplacingFiles", "0"}, {"Preferences", "SetCanvasByFirstFile", "1"},
      {"Preferences", "AntialiasingEnable", "1"}, {"Preferences", "UseSeparateDPI", "1"},
      {"Debug", "ReportsSend", "2"},            {"AutomaticUpdates", "UpdateType", "1"},
  };
  for (const auto& w : written) {
    char value[VLX_INI_VALUE_SIZE];
    EXPECT_TRUE(IniReadString(ini.c_str(), w.section, w.key, value)) << w.section << " " << w.key;
    EXPECT_STREQ(value, w.value) << w.section << " " << w.key;
  }
  char value[VLX_INI_VALUE_SIZE];
  EXPECT_FALSE(IniReadString(ini.c_str(), "Printer", "Default", value));  // no printer: deleted
  // Resolution and ResolutionAlong are written only; a new start keeps the
  // model's own values.
  Started again(folder);
  // 600 was written, but the new start shows the model's own 720.
  EXPECT_EQ(again.model->Resolution, 720u);
  EXPECT_EQ(again.model->GetLenseSize(), 62.5);
  EXPECT_STREQ(again.model->LenseType, "Lens 75");
  // The crash-dump mode belongs to a process-wide singleton, so it is set back to 0 for the tests
  // that follow.
  VlxCrashDump::Instance()->SetReportsSendMode(0);
}

TEST(ConvertDXAppSettings, ResolutionAlongIsWrittenOnlyWithSeparateResolutions) {
  TestDataFolder folder;
  Started s(folder);
  s.model->ResolutionAlong = 300;
  s.app.m_useSeparateDPI = 0;
  s.app.SaveSettings();
  // `m_useSeparateDPI` is 0, so `SaveSettings` skips the key even though `ResolutionAlong` holds
  // 300.
  EXPECT_EQ(folder.ReadSettings().find("ResolutionAlong"), std::string::npos);
}

TEST(ConvertDXAppSettings, WithoutAModelOnlyTheFileDialogFolderIsWritten) {
  TestDataFolder folder;
  ConvertDXApp app("Orvalen(x64) 3.6.1.1", nullptr, "");
  // No parts are set, so `SaveSettings` returns right after saving the images folder.
  app.SaveSettings();
  const std::string text = folder.ReadSettings();
  EXPECT_EQ(text.find("[Parameters]"), std::string::npos);
  EXPECT_EQ(text.find("[Preferences]"), std::string::npos);
}

// A value outside its key's range counts as missing: the default stays
// (a photo orientation of 2 once gave a 0 x 0 mm photo, a NaN stereoscope
// and layers placed at NaN).
TEST(ConvertDXAppSettings, EveryValueOutsideItsRangeLeavesTheDefault) {
  for (const Key& k : ReadKeys()) {
    for (const char* bad : k.outOfRange) {
      SCOPED_TRACE(std::string(k.section) + " " + k.key + "=" + bad);
      TestDataFolder folder;
      folder.WriteSettings(std::string("[") + k.section + "]\n" + k.key + "=" + bad + "\n");
      Started s(folder);
      EXPECT_EQ(k.get(s), k.defaultValue);
      // Beyond the key itself, no bad value may disturb the 140 x 90 mm photo or make the
      // stereoscope size non-finite.
      EXPECT_EQ(s.model->GetPhotoWidthMm(), 140u);
      EXPECT_EQ(s.model->GetPhotoHeightMm(), 90u);
      EXPECT_TRUE(std::isfinite(s.model->GetStereoscopeImageWidth()));
      EXPECT_TRUE(std::isfinite(s.model->GetStereoscopeImageHeight()));
    }
  }
}

TEST(ConvertDXAppSettings, DamagedFilesStartWithDefaults) {
  struct {
    const char* name;
    std::string file;
  } rows[] = {
      {"garbage", std::string("\x01\x02garbage\xff\xfe[[[\n=\n[Parameters\nLenseSize\n", 38)},
      {"lens pitch too small", "[Parameters]\nLenseSize=0.5\n"},
      {"lens pitch too large", "[Parameters]\nLenseSize=1e308\n"},
      {"lens pitch not a number", "[Parameters]\nLenseSize=nan\n"},
      {"lens pitch infinite", "[Parameters]\nLenseSize=inf\n"},
      {"huge window", "[Window]\nWidth=99999999999\nHeight=-5\n"},
      {"sections only", "[Window]\n[Parameters]\n[Preferences]\n"},
  };
  for (const auto& row : rows) {
    TestDataFolder folder;
    folder.WriteSettings(row.file);
    Started s(folder);
    EXPECT_EQ(s.model->GetLenseSize(), 70.0) << row.name;
    // A width of 99999999999 and a height of -5 both fall back to 1024 x 768.
    EXPECT_EQ(s.app.GetWidth(), 1024) << row.name;
    EXPECT_EQ(s.app.GetHeight(), 768) << row.name;
  }
}

TEST(ConvertDXAppSettings, APortraitPhotoIsReadWithoutRescalingAndTheLayoutFollowsIt) {
  TestDataFolder folder;
  folder.WriteSettings("[Parameters]\nHorizontalPhoto=0\n");
  Started s(folder);
  EXPECT_EQ(s.model->HorizontalPhoto, 0);
  // A portrait photo gives layout orientation 0 and a photo width of 90 mm, not the 140 mm default
  // width.
  EXPECT_EQ(s.model->LayoutOrientation, 0u);
  EXPECT_EQ(s.model->GetPhotoWidthMm(), 90u);
  // The stereoscope's images were laid out again for the page.
  EXPECT_GT(s.model->GetStereoscopeImageWidth(), 0.0f);
}

TEST(ConvertDXAppSettings, TheLensDatabaseIsReadAtStartAndALensAppliesByName) {
  TestDataFolder folder;
  TempDir::Write(folder.dir.File("Orvalen/LensesBase.ini"),
                 "[Lense0]\nName=Sheet 60\nPitchSize=60\nViewDistance=100\nAngle=40\nExactData=1\nSize=62\n"
                 "Height=1\n[Lense1]\nName=Sheet 60\nPitchSize=75\nViewDistance=50\nAngle=30\n");
  // The database is read from "Orvalen/LensesBase.ini" inside the test's data folder.
  Started s(folder);
  LensesDatabase* lenses = s.app.GetLensesDatabase();
  ASSERT_NE(lenses, nullptr);
  ASSERT_EQ(lenses->GetCount(), 2u);

  // Two lenses share the name: the first is taken.
  s.model->LenseSetupType = 0;
  s.app.SetLenseType("Sheet 60");
  EXPECT_STREQ(s.model->LenseType, "Sheet 60");
  EXPECT_FLOAT_EQ(s.model->ViewDistance, 100.0f);
  EXPECT_FLOAT_EQ(s.model->ViewAngle, 40.0f);
  // Taking a database lens switches the setup type to 1 and copies its distance 100 and angle 40.
  EXPECT_EQ(s.model->LenseSetupType, 1);

  // An unknown name (the match is case-sensitive) is kept with typed
  // values; the view distance and angle stay.
  s.app.SetLenseType("sheet 60");
  EXPECT_STREQ(s.model->LenseType, "sheet 60");
  EXPECT_EQ(s.model->LenseSetupType, 0);
  EXPECT_FLOAT_EQ(s.model->ViewDistance, 100.0f);
  EXPECT_FLOAT_EQ(s.model->ViewAngle, 40.0f);

  // The pitch holds at the lens's own distance and is corrected for
  // another through the focal length.
  const LensesDatabase::DatabaseElement& exact = lenses->GetElement(0);
  EXPECT_NEAR(s.app.GetLenseSizeForViewDistance(exact, 100.0f), 60.0, 1e-9);
  // The focal length is the lens width (25.4 / 62) over 2 * tan of half the 40° angle, which gives
  // about 0.563. At 200 the expected pitch is 60 * 1000.563 * 2000 / (1000 * 2000.563), about
  // 60.017.
  const double focal = (25.4 / 62) / (2 * std::tan(20.0 * 3.14159265358979 / 180));
  EXPECT_NEAR(s.app.GetLenseSizeForViewDistance(exact, 200.0f), 60.0 * (focal + 1000) * 2000 / (1000 * (2000 + focal)),
              1e-6);
  // Element 1 has no `ExactData`, so its pitch of 75 is returned unchanged.
  EXPECT_EQ(s.app.GetLenseSizeForViewDistance(lenses->GetElement(1), 200.0f), 75.0);
}

TEST(ConvertDXAppSettings, FirstRunAfterAnUpdateIsClearedAtStart) {
  TestDataFolder folder;
  folder.WriteSettings("[AutomaticUpdates]\nIsFirstRunAfterUpdate=1\n");
  Started s(folder);
  int value = -1;
  // The flag is read from the file itself, which must have been rewritten as 0 at start.
  ASSERT_TRUE(IniReadInt(folder.Settings().c_str(), "AutomaticUpdates", "IsFirstRunAfterUpdate", &value));
  EXPECT_EQ(value, 0);
}

}  // namespace
