// The application commands against the real model and history, with the
// GUI double and the scripted zenity for the file dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ConvertDXAppTestSupport.h"
#include "framework/VlxStringTable.h"
#include "model/ModelTestSupport.h"
#include "tests/support/FakeZenity.h"

namespace {

// The project reader and writer are doubles here: they record the paths
// they were given and answer as told.
class CommandsApp : public ConvertDXApp {
 public:
  explicit CommandsApp(CallLog* log) : ConvertDXApp("Orvalen", nullptr, ""), m_log(log) {}
  int LoadProject(const char* path) override {
    m_log->Add(std::string("LoadProject ") + path);
    return loadResult;
  }
  int SaveProject(const char* path, int newFile) override {
    m_log->Add(std::string("SaveProject ") + path + " " + std::to_string(newFile));
    return saveResult;
  }
  int AddFiles(const VlxFilesToOpen& files, const AddFilesTarget& target, int loadKind) override {
    std::string call = "AddFiles mode " + std::to_string(target.Mode) + " kind " + std::to_string(loadKind);
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) call += " " + files[i].path;
    m_log->Add(call);
    return 1;
  }
  // The display mode applied again (as a dialog's hidden full-screen
  // windows come back) ends here.
  HRESULT SaveWindowSettings() override {
    m_log->Add("DisplayMode");
    return 0;
  }
  void SetFullscreen(int on) { m_fullscreen = on; }
  int loadResult = 1;
  int saveResult = 1;

 private:
  CallLog* m_log;
};

// A project-changing step, so that the history has something to forget.
class ProjectEdit : public HistoryElement {
 public:
  void Undo() override {}
  void Redo() override {}
  std::int32_t ChangesProject() override { return 1; }
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UseEnglishTexts(texts, {{"message_error_no_save_filename_when_no_printer", "No printer: name a file"},
                                      {"message_error_no_save_filename", "No file name"},
                                      {"message_error_cannot_create_file", "Cannot create %s (%08x)"},
                                      {"message_error_path_too_long", "Too long: %s"},
                                      {"app_about", "About"},
                                      {"app_copyright", "(c) us"},
                                      {"app_about_support", "support"},
                                      {"app_about_website", "site"},
                                      {"files_all_supported_formats", "All pictures"},
                                      {"files_use_layers_as_surfaces", "Layers as surfaces"},
                                      {"files_use_layers_in_group_as_surfaces", "Group layers as surfaces"},
                                      {"files_to_open", "Files to open"},
                                      {"gui_add", "Add files"},
                                      {"gui_delete", "Remove"},
                                      {"gui_open", "Open all"},
                                      {"gui_cancel", "Cancel"}}),
              1);
    model = std::make_unique<ConvertInfo>(&app, nullptr);
    ConvertDXAppTestAccess::SetParts(app, model.get(), &gui, nullptr, &history);
  }
  void TearDown() override { ConvertDXAppTestAccess::ClearParts(app); }

  // Records one step that changes the project.
  void Edit() { history.AddElement(std::make_unique<ProjectEdit>(), 1); }

  TestDataFolder folder;
  VlxStringTable texts;
  CallLog log;
  GUIDouble gui{&log};
  History history;
  CommandsApp app{&log};
  std::unique_ptr<ConvertInfo> model;
  std::string browsed;  // what a browse for a result name gave
};

TEST_F(Commands, NewProjectEmptiesTheProjectTheHistoryAndTheName) {
  model_test::BuildTree(*model, {{1, 1}});
  app.SetProjectFileName("/tmp/old.ovp");
  Edit();
  ASSERT_EQ(model->GetLayerGroupCount(), 1u);

  EXPECT_EQ(app.NewProject(), 1);
  EXPECT_EQ(model->GetLayerGroupCount(), 0u);
  EXPECT_EQ(history.GetCount(), 0u);
  EXPECT_EQ(history.IsModified(), 0u) << "the new project replaced the modified one";
  EXPECT_STREQ(app.GetProjectFileName(), "");
  EXPECT_TRUE(log.Has("ResetLayersPanel"));
  EXPECT_EQ(log.calls.back(), "RebuildAfterNewProject");
}

TEST_F(Commands, OpenProjectAsksForAFileAndLoadsIt) {
  FakeZenity zenity;
  const std::string chosen = zenity.Dir().File("project.ovp");
  TempDir::Write(chosen, "x");
  zenity.Script({{chosen + "\n", 0}});
  model_test::BuildTree(*model, {{1}});
  Edit();

  EXPECT_EQ(app.OpenProject(), 1);
  EXPECT_TRUE(log.Has("LoadProject " + chosen));
  EXPECT_STREQ(app.GetProjectFileName(), chosen.c_str());
  // One dialog, for one project file.
  const std::vector<std::string> args = zenity.ArgumentsOf(0);
  bool filter = false;
  for (const auto& a : args) filter = filter || a.find("*.ovp") != std::string::npos;
  EXPECT_TRUE(filter);
  for (const auto& a : args) EXPECT_NE(a, "--multiple");
}

TEST_F(Commands, ACancelledOpenAndAFailedLoadChangeNothing) {
  FakeZenity zenity;
  zenity.Script({});  // cancel
  model_test::BuildTree(*model, {{1}});
  app.SetProjectFileName("/tmp/kept.ovp");
  EXPECT_EQ(app.OpenProject(), 0);
  EXPECT_EQ(model->GetLayerGroupCount(), 1u);
  EXPECT_STREQ(app.GetProjectFileName(), "/tmp/kept.ovp");
  EXPECT_FALSE(log.Has("ResetLayersPanel"));

  FakeZenity again;
  const std::string chosen = again.Dir().File("broken.ovp");
  again.Script({{chosen + "\n", 0}});
  app.loadResult = 0;
  EXPECT_EQ(app.OpenProject(), 0);
  // A project that could not be read leaves the open one, and its name.
  EXPECT_STREQ(app.GetProjectFileName(), "/tmp/kept.ovp");
  EXPECT_EQ(model->GetLayerGroupCount(), 1u);
}

TEST_F(Commands, SaveInPlaceNeedsNoDialogAndAnUnnamedProjectAsksForAName) {
  FakeZenity zenity;
  const std::string chosen = zenity.Dir().File("new");
  zenity.Script({{chosen + "\n", 0}});
  Edit();
  ASSERT_EQ(history.IsModified(), 1u);

  // Unnamed: the dialog asks, ".ovp" is added, the file is new.
  EXPECT_EQ(app.SaveProjectAs(1), 1);
  EXPECT_EQ(zenity.Runs(), 1);
  EXPECT_TRUE(log.Has("SaveProject " + chosen + ".ovp 1"));
  EXPECT_STREQ(app.GetProjectFileName(), (chosen + ".ovp").c_str());
  EXPECT_EQ(history.IsModified(), 0u);

  // Named: saved in place without a dialog.
  Edit();
  EXPECT_EQ(app.SaveProjectAs(1), 1);
  EXPECT_EQ(zenity.Runs(), 1);
  EXPECT_TRUE(log.Has("SaveProject " + chosen + ".ovp 0"));
  EXPECT_EQ(history.IsModified(), 0u);

  // A failed save keeps the project modified; a cancelled "save as"
  // changes nothing.
  Edit();
  app.saveResult = 0;
  EXPECT_EQ(app.SaveProjectAs(1), 0);
  EXPECT_EQ(history.IsModified(), 1u);
  EXPECT_EQ(app.SaveProjectAs(0), 0);  // the script is used up: cancel
  EXPECT_STREQ(app.GetProjectFileName(), (chosen + ".ovp").c_str());
}

TEST_F(Commands, GenerationTargetsAreCheckedBeforeAGenerationIsRequested) {
  // No printer is installed in the test's application.
  struct {
    int type;
    int saveFlag;     // -1: the type has none
    int nameSlot;
    const char* name;
    int saveToFile;
    const char* refusal;  // null: requested
  } rows[] = {
      {0, 1, 1, "", 0, "No printer: name a file"},
      {0, 1, 1, "", 1, "No file name"},
      {0, 1, 1, "/tmp/a.tif", 1, nullptr},
      {1, 2, 2, "", 0, "No printer: name a file"},
      {5, 5, 7, "/tmp/s.tif", 1, nullptr},
      {5, 5, 7, "", 1, "No file name"},
      // GIF and perspectives need a name only, whatever the printer.
      {2, -1, 3, "/tmp/a.gif", 0, nullptr},
      {6, -1, 4, "/tmp/p.tif", 0, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    model->Clear();
    if (r.saveFlag >= 0) model->SaveFlags[r.saveFlag] = static_cast<std::uint32_t>(r.saveToFile);
    std::snprintf(model->OutputFileNames[r.nameSlot], ConvertInfo::kPathSize, "%s", r.name);
    gui.generationType = r.type;
    log.calls.clear();
    const int result = app.StartConversion();
    if (r.refusal) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(log.calls, (std::vector<std::string>{std::string("Message ") + r.refusal}));
      EXPECT_EQ(ConvertDXAppTestAccess::GenerationRequested(app), 0);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(log.calls.empty());
      EXPECT_EQ(ConvertDXAppTestAccess::GenerationRequested(app), 1);
      ConvertDXAppTestAccess::ClearGenerationRequest(app);
    }
  }
}

bool HasArgument(const std::vector<std::string>& args, const std::string& part);

TEST_F(Commands, GifAndPerspectivesWithoutANameAskForOneFirst) {
  FakeZenity zenity;
  const std::string wiggle = zenity.Dir().File("wiggle"), views = zenity.Dir().File("views.psd");
  zenity.Script({{wiggle + "\n", 0}, {views + "\n", 0}, {"", 1}});
  const struct {
    std::uint32_t type, slot;
    int requested;
    std::string name;
  } rows[] = {
      {ConvertInfo::kOutputGif, 3, 1, wiggle + ".gif"},
      {ConvertInfo::kOutputPerspectives, 4, 1, views},
      {ConvertInfo::kOutputPerspectives, 4, 0, ""},  // cancelled: nothing asked of the engine, no message
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    model->Clear();
    gui.generationType = static_cast<int>(r.type);
    log.calls.clear();
    EXPECT_EQ(app.StartConversion(), r.requested);
    EXPECT_EQ(ConvertDXAppTestAccess::GenerationRequested(app), r.requested);
    ConvertDXAppTestAccess::ClearGenerationRequest(app);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(std::string(model->OutputFileNames[r.slot]), r.name);
  }
  EXPECT_EQ(zenity.Runs(), 3);
  EXPECT_TRUE(HasArgument(zenity.ArgumentsOf(0), "*.gif"));
}

// A result name longer than the project's field is refused with a message
// naming it, never cut into another file's name; nothing is generated.
TEST_F(Commands, AResultNameTooLongForTheProjectIsRefusedWithAMessage) {
  FakeZenity zenity;
  std::string deep = zenity.Dir().Path();
  while (deep.size() < 330) deep += "/Результаты заказа";
  zenity.Script({{deep + "/анимация\n", 0}});
  gui.generationType = static_cast<int>(ConvertInfo::kOutputGif);
  EXPECT_EQ(app.StartConversion(), 0);
  EXPECT_EQ(ConvertDXAppTestAccess::GenerationRequested(app), 0);
  EXPECT_STREQ(model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(ConvertInfo::kOutputGif)], "");
  bool told = false;
  for (const std::string& call : log.calls)
    told = told || call == "Message Too long: " + deep + "/анимация.gif";
  EXPECT_TRUE(told) << "the message names the whole path";
}

// Every save dialog names a file that is then written: the project's Save
// As, the GIF's and the perspectives' names asked before a generation, and
// a result's name browsed for. A typed name that the extension completes to
// an existing file is asked about; keeping it (then cancelling) changes
// nothing, replacing takes the name. The chooser itself is told to ask only
// about a project's name: a result's name is asked about with the files
// its output writes (here, of an empty project, the name alone).
TEST_F(Commands, EverySaveDialogAsksBeforeReplacingAnExistingFile) {
  const struct Dialog {
    const char* what;
    const char* extension;
    bool chooserAsks;
    std::function<int()> save;
    std::function<std::string()> named;  // the name taken, "" for none
  } dialogs[] = {
      {"save as", ".ovp", true, [this] { return app.SaveProjectAs(0); },
       [this] { return std::string(app.GetProjectFileName()); }},
      {"name of a GIF", ".gif", false,
       [this] {
         gui.generationType = ConvertInfo::kOutputGif;
         return app.StartConversion();
       },
       [this] { return std::string(model->OutputFileNames[3]); }},
      {"name of the perspectives", ".tif", false,
       [this] {
         gui.generationType = ConvertInfo::kOutputPerspectives;
         return app.StartConversion();
       },
       [this] { return std::string(model->OutputFileNames[4]); }},
      {"browse for a result name", ".tif", false,
       [this] {
         VlxArray<VlxFileToOpenFormatDesc, true> rows;
         rows.Add(VlxFileToOpenFormatDesc{"TIFF", "*.tif"});
         browsed.clear();
         return app.ShowSaveFileDialog(ConvertInfo::kOutputAnagliph, rows, browsed);
       },
       [this] { return browsed; }},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.what);
    FakeZenity zenity;
    const std::string typed = zenity.Dir().File("taken");
    TempDir::Write(typed + d.extension, "an earlier file");
    model->Clear();
    app.SetProjectFileName("");
    ConvertDXAppTestAccess::ClearGenerationRequest(app);
    log.calls.clear();
    // Keep the file, then cancel the chooser.
    zenity.Script({{typed + "\n", 0}, {"", 1}, {"", 1}, {typed + "\n", 0}, {"", 0}});
    EXPECT_EQ(d.save(), 0);
    EXPECT_EQ(zenity.Runs(), 3);
    EXPECT_EQ(HasArgument(zenity.ArgumentsOf(0), "--confirm-overwrite"), d.chooserAsks);
    EXPECT_TRUE(HasArgument(zenity.ArgumentsOf(1), "--question"));
    EXPECT_TRUE(HasArgument(zenity.ArgumentsOf(1), "taken" + std::string(d.extension)));
    EXPECT_EQ(d.named(), "");
    EXPECT_FALSE(log.Has("SaveProject " + typed + d.extension + " 1"));
    EXPECT_EQ(ConvertDXAppTestAccess::GenerationRequested(app), 0);
    // Replace it.
    EXPECT_EQ(d.save(), 1);
    EXPECT_EQ(zenity.Runs(), 5);
    EXPECT_EQ(d.named(), typed + d.extension);
    ConvertDXAppTestAccess::ClearGenerationRequest(app);
  }
}

TEST_F(Commands, ThePitchTestIsRefusedWithoutATarget) {
  WorkPlaceDouble workPlace{&log};
  ConvertDXAppTestAccess::SetParts(app, model.get(), &gui, &workPlace, &history);
  EXPECT_EQ(app.GeneratePitchTest(), 0);
  EXPECT_TRUE(log.Has("Message No printer: name a file"));
  model->SaveFlags[0] = 1;
  log.calls.clear();
  EXPECT_EQ(app.GeneratePitchTest(), 0);
  EXPECT_TRUE(log.Has("Message No file name"));
  std::snprintf(model->OutputFileNames[0], ConvertInfo::kPathSize, "%s", "/tmp/pitch.tif");
  log.calls.clear();
  EXPECT_EQ(app.GeneratePitchTest(), 1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"PitchTest 1"}));
}

TEST_F(Commands, AutomaticDepthsAreLaidOutWhenChosen) {
  model_test::BuildTree(*model, {{1, 1, 1}});
  const std::vector<ConvertInfo::Layer*> layers = model->GetAllLayers();
  ASSERT_EQ(layers.size(), 3u);
  app.SetDepthSetupType(0);
  EXPECT_EQ(app.GetDepthSetupType(), 0u);
  EXPECT_EQ(layers[0]->Depth, 0.0f);
  app.SetDepthSetupType(1);
  EXPECT_EQ(app.GetDepthSetupType(), 1u);
  // The first and last layers lie a lens's pixels in front and behind.
  const float p = model->GetPixelsPerLense();
  EXPECT_FLOAT_EQ(layers[0]->Depth, -p);
  EXPECT_FLOAT_EQ(layers[2]->Depth, p);
  EXPECT_EQ(model->GetDepthReferenceLayer(), layers[1]);

  app.SetLenseSetupType(0);
  EXPECT_EQ(model->LenseSetupType, 0);
  EXPECT_EQ(app.GetLenseSetupType(), 0);
}

bool HasArgument(const std::vector<std::string>& args, const std::string& part) {
  for (const auto& a : args)
    if (a.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(Commands, AddingFilesOffersTheTargetsFiltersAndOptionAndHandsTheChoiceOn) {
  FakeZenity zenity;
  const std::string a = zenity.Dir().File("a.psd"), b = zenity.Dir().File("b.png");
  TempDir::Write(a, "a");
  TempDir::Write(b, "b");
  zenity.Script({
      {a + "\x1f" + b + "\n", 0},                 // chooser: two files
      {"[x] Group layers as surfaces\n", 1},  // list: switch the option off
      {"", 0},                                // list: open all
  });
  AddFilesTarget target;
  target.Mode = 5;
  EXPECT_EQ(app.AddImageFiles(target), 1);
  // A layer per sub-layer: the option is off now.
  EXPECT_EQ(app.m_layersInGroupAsSurfaces, 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"AddFiles mode 5 kind 1 " + a + " " + b}));
  const std::vector<std::string> chooser = zenity.ArgumentsOf(0);
  EXPECT_TRUE(HasArgument(chooser, "--multiple"));
  EXPECT_TRUE(HasArgument(chooser, "*.psd"));
  EXPECT_FALSE(HasArgument(chooser, "*.gif"));  // no GIF for layers of files
  EXPECT_TRUE(HasArgument(zenity.ArgumentsOf(1), "Group layers as surfaces"));

  // Modes up to 4 offer GIF files and the other option; a cancel adds
  // nothing and still answers 1.
  FakeZenity again;
  again.Script({});
  log.calls.clear();
  target.Mode = 4;
  EXPECT_EQ(app.AddImageFiles(target), 1);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(HasArgument(again.ArgumentsOf(0), "*.gif"));
}

TEST_F(Commands, TheLoadKindFollowsTheOption) {
  struct {
    std::uint32_t mode;
    int layersAsSurfaces;
    int layersInGroupAsSurfaces;
    int kind;
  } rows[] = {{0, 1, 0, 3}, {4, 0, 1, 2}, {5, 0, 1, 4}, {6, 1, 0, 1}};
  for (const auto& r : rows) {
    FakeZenity zenity;
    const std::string file = zenity.Dir().File("x.png");
    TempDir::Write(file, "x");
    zenity.Script({{file + "\n", 0}, {"", 0}});
    app.m_layersAsSurfaces = r.layersAsSurfaces;
    app.m_layersInGroupAsSurfaces = r.layersInGroupAsSurfaces;
    log.calls.clear();
    AddFilesTarget target;
    target.Mode = r.mode;
    app.AddImageFiles(target);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"AddFiles mode " + std::to_string(r.mode) + " kind " +
                                                   std::to_string(r.kind) + " " + file}));
  }
}

TEST_F(Commands, SmallAccessors) {
  EXPECT_EQ(app.GetPrintCopiesX(), 1);
  EXPECT_EQ(app.GetPrintCopiesY(), 1);
  app.SetPrintCopiesX(3);
  app.SetPrintCopiesY(2);
  EXPECT_EQ(app.GetPrintCopiesX(), 3);
  EXPECT_EQ(app.GetPrintCopiesY(), 2);
  app.AddPrintType(1);
  app.AddPitchTestPrintType();
  app.RemovePitchTestPrintType();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"AddPrintType 1", "AddPrintType 7", "RemovePrintType 7"}));
  log.calls.clear();
  EXPECT_EQ(app.ShowAboutDialog(), 1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"Message Orvalen\n(c) us\nsupport\nsite"}));
  // The saving of a project whose writer is missing is reported, not
  // taken for success.
  ConvertDXApp plain("Orvalen", nullptr, "");
  ConvertDXAppTestAccess::SetParts(plain, nullptr, &gui, nullptr, nullptr);
  log.calls.clear();
  EXPECT_EQ(plain.SaveProject("/tmp/x.ovp", 1), 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"Message Cannot create /tmp/x.ovp (00000000)"}));
  ConvertDXAppTestAccess::ClearParts(plain);
}

}  // namespace

namespace {

// The application's save and open reach the real project file.
TEST_F(Commands, SaveAndLoadGoThroughTheProjectFile) {
  ConvertDXApp real("Orvalen", nullptr, "");
  ConvertInfo project(&real, nullptr);
  History steps;
  ConvertDXAppTestAccess::SetParts(real, &project, &gui, nullptr, &steps);
  const std::string file = folder.dir.File("saved project.ovp");
  ASSERT_EQ(project.SetLenseSize(75), S_OK);
  ASSERT_EQ(real.SaveProject(file.c_str(), 1), 1);

  ASSERT_EQ(project.SetLenseSize(60), S_OK);
  steps.AddElement(std::make_unique<ProjectEdit>(), 1);
  ASSERT_EQ(real.LoadProject(file.c_str()), 1);
  EXPECT_DOUBLE_EQ(project.GetLenseSize(), 75);
  EXPECT_EQ(steps.GetCount(), 0u);
  EXPECT_EQ(steps.IsModified(), 0u);

  // A damaged file is refused and the open project stays.
  const std::string damaged = folder.dir.File("damaged.ovp");
  std::string bytes = TempDir::Read(file);
  TempDir::Write(damaged, bytes.substr(0, bytes.size() / 2));
  ASSERT_EQ(project.SetLenseSize(60), S_OK);
  EXPECT_EQ(real.LoadProject(damaged.c_str()), 0);
  EXPECT_DOUBLE_EQ(project.GetLenseSize(), 60);
  ConvertDXAppTestAccess::ClearParts(real);
}

}  // namespace

namespace {

TEST_F(Commands, DesktopDialogsInFullScreenHideTheProgramsWindowsWhileTheyAreOpen) {
  struct Dialog {
    const char* what;
    std::function<void(CommandsApp&)> open;
    int runs;  // of the desktop's dialog
  } dialogs[] = {
      {"open project", [](CommandsApp& a) { a.OpenProject(); }, 1},
      {"save as", [](CommandsApp& a) { a.SaveProjectAs(0); }, 1},
      {"add images", [](CommandsApp& a) { a.AddImageFiles(AddFilesTarget{}); }, 1},
      {"browse for a result name",
       [](CommandsApp& a) {
         VlxArray<VlxFileToOpenFormatDesc, true> rows;
         std::string path;
         a.ShowSaveFileDialog(ConvertInfo::kOutputAnagliph, rows, path);
       },
       1},
      {"name of a GIF",
       [this](CommandsApp& a) {
         gui.generationType = ConvertInfo::kOutputGif;
         a.StartConversion();
       },
       1},
      // Without a printer the print dialog does not come up, but the
      // windows are handled the same way.
      {"print dialog", [](CommandsApp& a) { a.ShowPrintDialog(); }, 0},
  };
  for (int fullscreen : {0, 1}) {
    app.SetFullscreen(fullscreen);
    for (const Dialog& d : dialogs) {
      SCOPED_TRACE(std::string(d.what) + (fullscreen ? " in full screen" : " in a window"));
      FakeZenity zenity;
      zenity.Script({});  // cancelled
      log.calls.clear();
      d.open(app);
      EXPECT_EQ(zenity.Runs(), d.runs);
      EXPECT_EQ(log.Has("DisplayMode"), fullscreen == 1) << "the windows come back in the display mode";
    }
  }
  app.SetFullscreen(0);
}

}  // namespace
