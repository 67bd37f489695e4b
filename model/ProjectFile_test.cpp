/*
 * End-to-end tests of project save and load: round trips, an independent Python reader, saving in
 * place against saving as a new file, full disks and folders that cannot be written, refused or
 * partly skipped files, out-of-range numbers in both directions, old and foreign files, and the
 * cost of long or hostile lists. Most tests save a project built by MakeTestProject, patch the
 * saved bytes through OpenedProjectFile, and load the result into a model that already holds
 * another project. That way a refused load can be seen to leave the open project untouched.
 */
#include <gtest/gtest.h>

#include "framework/VlxErrorLog.h"
#include "framework/VlxMemoryContainer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "framework/XmlTextConvert.h"
#include "model/ProjectFileWriter.h"
#include "model/ovp/OvpHeader.h"
#include "model/ProjectLoad.h"
#include "model/ProjectRecordTypes.h"
#include "model/ProjectSave.h"
#include "model/ProjectTable.h"
#include "model/ProjectTestSupport.h"
#include "model/ValueRanges.h"
#include "tests/support/TempDir.h"

namespace {

// The fixtures folder comes from an environment variable when it is set, otherwise from the
// relative tests/fixtures, which then depends on the working directory.
std::string FixturePath(const char* name) {
  const char* dir = std::getenv("ORVALEN_FIXTURES");
  return std::string(dir ? dir : "tests/fixtures") + "/" + name;
}

// The 16 bytes of the built-in cipher key as text. It is passed to the Python reader and compared
// by the tests whose fixtures were enciphered with one particular key.
std::string Key() { return std::string(reinterpret_cast<const char*>(AesBuiltInKey()), 16); }

// What an independent reader (Python with its own AES) finds in a file.
std::string ReadIndependently(const std::string& path) {
  // Script, file and key go to the shell as single-quoted arguments; everything the script prints
  // on its standard output is collected as the result.
  const std::string command = "python3 '" + FixturePath("ovp/ovp_read.py") + "' '" + path + "' '" + Key() + "'";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A nonzero exit status of the reader fails the test, with its output as the explanation. When
    // popen itself fails, the result is simply empty and the later searches fail.
    EXPECT_EQ(::pclose(p), 0) << out;
  }
  return out;
}

// Every surface of the model in tree order: groups, their layers, then the layer's surfaces, each
// list starting after its head node.
std::vector<const ConvertInfo::Surface*> Surfaces(const ConvertInfo& m) {
  std::vector<const ConvertInfo::Surface*> out;
  for (const ConvertInfo::Layer* l : m.GetAllLayers())
    for (const ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next) out.push_back(s);
  return out;
}

// The first pixel byte of the project's first surface.
std::uint8_t& FirstPixelByte(const ConvertInfo& m) {
  // Needs at least one group, layer and surface with pixels. It hands back a writable reference
  // even for a const model, because the pixels sit behind a pointer, so tests can alter pixels
  // behind the stored block's back.
  return m.LayerGroups->Next->Layers->Next->Surfaces->Next->Image->Pixels->GetPixels()[0];
}

class ProjectFileTest : public testing::Test {
 protected:
  // The write limit is process-wide, so each test starts and ends with it off, and a failing test
  // cannot carry it into the next one.
  void SetUp() override { ProjectFileWriter::FailWritesAfter(-1); }
  void TearDown() override { ProjectFileWriter::FailWritesAfter(-1); }

  // Saves as a new file (last argument 1) with ICM mode 1 on the host, so a later load can show
  // that the mode came from the file.
  std::string SaveTestProject(const char* name, ConvertInfo& source) {
    MakeTestProject(source);
    host.icmMode = 1;
    const std::string path = dir.File(name);
    EXPECT_EQ(SaveProject(source, host, path.c_str(), 1), S_OK);
    return path;
  }
  // A model holding another project, to see whether a load replaced it.
  void MakeOpenProject(ConvertInfo& m) {
    // The lens type, the single group and the image file name are the marks ExpectOpenProjectKept
    // looks for afterwards.
    std::snprintf(m.LenseType, sizeof m.LenseType, "%s", "open project");
    ConvertInfo::LayerGroup* g = AppendNode<ConvertInfo::LayerGroup>(m.LayerGroups);
    AddTestSurface(AddTestLayer(g, ConvertInfo::kSurfacesNormal, 0.0f),
                   AddTestImage(m, 2, 2, TextureCache::kRgba, 9, "/keep.png", "keep"), 0.0f);
  }
  // A refused load must leave exactly these marks; a partly applied load would change the lens
  // type or the number of groups or surfaces.
  void ExpectOpenProjectKept(const ConvertInfo& m) {
    EXPECT_STREQ(m.LenseType, "open project");
    EXPECT_EQ(m.GetLayerGroupCount(), 1u);
    ASSERT_EQ(Surfaces(m).size(), 1u);
    EXPECT_STREQ(Surfaces(m)[0]->Image->Owner->FileName, "/keep.png");
  }

  TempDir dir;
  TestProjectHost host;
};

TEST_F(ProjectFileTest, RoundTripKeepsEveryStoredValueAndPixel) {
  ConvertInfo source(nullptr, nullptr);
  const std::string path = SaveTestProject("round.ovp", source);
  // Saving records version 25 on the host, and shows the processing dialog once in its save form
  // (loading 0) and hides it again.
  EXPECT_EQ(host.loadedVersion, 25);
  EXPECT_EQ(host.dialogShown, 1);
  EXPECT_EQ(host.dialogHidden, 1);
  EXPECT_EQ(host.dialogLoading, 0);
  EXPECT_TRUE(host.messages.empty());

  ConvertInfo loaded(nullptr, nullptr);
  // The target already holds another project, so ModelReplaced together with ExpectSameProject
  // shows that the load replaced it.
  MakeOpenProject(loaded);
  TestProjectHost readHost;
  const ProjectLoadResult r = LoadProject(loaded, readHost, path.c_str());
  EXPECT_EQ(r.Result, 1);
  EXPECT_TRUE(r.ModelReplaced);
  EXPECT_EQ(r.SkippedRecords, 0u);
  EXPECT_TRUE(readHost.messages.empty());
  EXPECT_EQ(readHost.loadedVersion, 25);
  // A fresh host gets version 25 and ICM mode 1 back from the file, not from the host that saved
  // it.
  EXPECT_EQ(readHost.icmMode, 1);
  EXPECT_EQ(readHost.dialogShown, readHost.dialogHidden);
  ASSERT_FALSE(readHost.progress.empty());
  // The progress reported during the load must end at exactly 1.
  EXPECT_EQ(readHost.progress.back(), 1.0f);
  ExpectSameProject(source, loaded);
  EXPECT_EQ(loaded.GetLayerIndex(loaded.DepthReferenceLayer), 1) << "the first layer at depth 0";
  // Every sub-layer read from the file knows where its block lies.
  for (const ConvertInfo::Surface* s : Surfaces(loaded)) EXPECT_NE(s->Image->ProjectDataOffset, ~0ull);
}

TEST_F(ProjectFileTest, AnIndependentReaderFindsWhatWasSaved) {
  ConvertInfo source(nullptr, nullptr);
  const std::string path = SaveTestProject("python.ovp", source);
  // The reader prints lines such as "root <type in hex> <value>" and "surface <width> <height>
  // <kind> ..." as the searches below expect them; a missing line makes the test print the whole
  // output.
  const std::string found = ReadIndependently(path);
  EXPECT_NE(found.find("version 25\n"), std::string::npos) << found;
  EXPECT_NE(found.find("root 101 100\n"), std::string::npos) << "portrait";
  EXPECT_NE(found.find("root 160 62.25\n"), std::string::npos);
  EXPECT_NE(found.find("root 161 'Typed lens'\n"), std::string::npos);
  EXPECT_NE(found.find("root 105 2\n"), std::string::npos) << "vario is stored as 2";
  EXPECT_NE(found.find("root 163 0\n"), std::string::npos) << "typed lens values";
  EXPECT_NE(found.find("root 10c 1\n"), std::string::npos) << "the ICM mode";
  EXPECT_NE(found.find("root 171 ''\n"), std::string::npos) << "an empty name is still stored";
  // Each surface's block, in tree order, with its own digest.
  std::string expected;
  // The expected lines are built from the source model in tree order, so the file must hold the
  // blocks in that order.
  for (const ConvertInfo::Surface* s : Surfaces(source)) {
    const TextureCache* p = s->Image->Pixels.get();
    char line[64];
    std::snprintf(line, sizeof line, "surface %d %d %d ", p->GetWidth(), p->GetHeight(), p->GetPixelKind());
    expected += line;
  }
  std::string got;
  // Each "surface " line is cut just after its fourth space, which keeps the word and the width,
  // height and kind and drops the digest behind them. For example, "surface W H K <digest>"
  // becomes "surface W H K ", the form the expected lines are written in.
  for (std::size_t at = found.find("surface "); at != std::string::npos; at = found.find("surface ", at + 1))
    got += found.substr(at, found.find(' ', found.find(' ', found.find(' ', found.find(' ', at) + 1) + 1) + 1) - at + 1);
  EXPECT_EQ(got, expected);
}

TEST_F(ProjectFileTest, SavingInPlaceCopiesStoredBlocksAndANewFileWritesThemFromMemory) {
  ConvertInfo source(nullptr, nullptr);
  const std::string path = SaveTestProject("place.ovp", source);
  ConvertInfo loaded(nullptr, nullptr);
  // Loading sets each sub-layer's ProjectDataOffset to its block in the file, which the in-place
  // save below may reuse.
  ASSERT_EQ(LoadProject(loaded, host, path.c_str()).Result, 1);
  // Pixels changed in memory behind the stored block's back show whether a
  // save copied the block or wrote the memory.
  const std::uint8_t stored = FirstPixelByte(loaded);
  // Only memory changes here; the block stored in place.ovp still holds the old byte.
  FirstPixelByte(loaded) = static_cast<std::uint8_t>(stored + 1);

  const std::string copy = dir.File("copy.ovp");
  // In place (newFile 0) the stored blocks are copied from the old file, so the changed byte is
  // lost. As a new file (newFile 1) the pixels come from memory, so the copy keeps it.
  ASSERT_EQ(SaveProject(loaded, host, path.c_str(), 0), S_OK);
  ASSERT_EQ(SaveProject(loaded, host, copy.c_str(), 1), S_OK);
  ConvertInfo inPlace(nullptr, nullptr), fresh(nullptr, nullptr);
  ASSERT_EQ(LoadProject(inPlace, host, path.c_str()).Result, 1);
  ASSERT_EQ(LoadProject(fresh, host, copy.c_str()).Result, 1);
  EXPECT_EQ(FirstPixelByte(inPlace), stored);
  EXPECT_EQ(FirstPixelByte(fresh), static_cast<std::uint8_t>(stored + 1));
  // The byte is put back so the loaded model and the in-place file compare equal in every other
  // value.
  FirstPixelByte(loaded) = stored;
  ExpectSameProject(loaded, inPlace);
  // After a save the offsets refer to the file just written: a save in
  // place over the copy reuses the copy's blocks, never the original's.
  EXPECT_EQ(host.loadedVersion, 25);
  ASSERT_EQ(SaveProject(loaded, host, copy.c_str(), 0), S_OK);
  ConvertInfo again(nullptr, nullptr);
  ASSERT_EQ(LoadProject(again, host, copy.c_str()).Result, 1);
  EXPECT_EQ(FirstPixelByte(again), static_cast<std::uint8_t>(stored + 1));
}

TEST_F(ProjectFileTest, AProjectOfAnOlderVersionIsWrittenWhole) {
  ConvertInfo source(nullptr, nullptr);
  const std::string path = SaveTestProject("old.ovp", source);
  ConvertInfo loaded(nullptr, nullptr);
  ASSERT_EQ(LoadProject(loaded, host, path.c_str()).Result, 1);
  // Every bit of the first byte is flipped. A block copied from the old file instead of written
  // from memory would make ExpectSameProject fail.
  FirstPixelByte(loaded) ^= 0xFF;
  host.loadedVersion = 23;  // offsets of a version-23 file are not reused
  ASSERT_EQ(SaveProject(loaded, host, path.c_str(), 0), S_OK);
  ConvertInfo again(nullptr, nullptr);
  ASSERT_EQ(LoadProject(again, host, path.c_str()).Result, 1);
  ExpectSameProject(loaded, again);
}

TEST_F(ProjectFileTest, AProjectWithoutGroupsEndsWithItsTable) {
  ConvertInfo empty(nullptr, nullptr);
  const std::string path = dir.File("empty.ovp");
  ASSERT_EQ(SaveProject(empty, host, path.c_str(), 1), S_OK);
  OpenedProjectFile f(path);
  // Record gives 0 when the table has no such record; an empty project stores no group list at
  // all.
  EXPECT_EQ(f.Record(f.root, ProjectRecord::kGroups), 0u);
  // The file is the 24-byte header, 8 bytes ahead of the table and the table's enciphered
  // container, with no pixel block anywhere.
  EXPECT_EQ(f.bytes.size(), 24 + 8 + AesContainerSize(f.content.size()));
  ConvertInfo loaded(nullptr, nullptr);
  MakeOpenProject(loaded);
  // Even an empty file replaces the open project, whose one group disappears.
  EXPECT_EQ(LoadProject(loaded, host, path.c_str()).Result, 1);
  EXPECT_EQ(loaded.GetLayerGroupCount(), 0u);
}

// The load leaves its steps in the session log: a reader of a user's log
// sees which file, which version and which record it came to.
TEST_F(ProjectFileTest, TheLoadLogsItsStepsAndRecords) {
  ConvertInfo project(nullptr, nullptr);
  const std::string path = dir.File("logged.ovp");
  ASSERT_EQ(SaveProject(project, host, path.c_str(), 1), S_OK);
  VlxMemoryContainer before;
  VlxErrorLog::Instance()->AppendMemoryTo(&before);
  ConvertInfo loaded(nullptr, nullptr);
  ASSERT_EQ(LoadProject(loaded, host, path.c_str()).Result, 1);
  VlxMemoryContainer after;
  VlxErrorLog::Instance()->AppendMemoryTo(&after);
  // Only the text this load added is searched: the log as it stood before is cut off by its
  // length.
  const std::string log = std::string(after.GetData()).substr(std::string(before.GetData()).size());
  // Each line must appear somewhere in that text, in any order; the file name is checked in full.
  const std::vector<std::string> lines = {"LoadProject",  "FileName = " + path, "FileOpened", "dwVersion = 25",
                                          "Table readed", "ProcessRecord",      "RecordType = 0161", "Ret = 1"};
  for (const std::string& line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(ProjectFileTest, AFullDiskKeepsTheOldFileAndTheModel) {
  ConvertInfo source(nullptr, nullptr);
  const std::string path = SaveTestProject("full.ovp", source);
  const std::vector<std::uint8_t> before = ReadWholeFile(path);
  ConvertInfo loaded(nullptr, nullptr);
  ASSERT_EQ(LoadProject(loaded, host, path.c_str()).Result, 1);
  std::vector<std::uint64_t> offsets;
  for (const ConvertInfo::Surface* s : Surfaces(loaded)) offsets.push_back(s->Image->ProjectDataOffset);
  // Each limit cuts the save at another write: the pixel blocks (written
  // first), the header, the table.
  const OpenedProjectFile opened(path);
  // The bytes after the first 16384 are taken as the pixel blocks. total adds the header and the
  // table, which gives every byte a successful save writes.
  const std::int64_t pixels = static_cast<std::int64_t>(before.size()) - 16384;
  const std::int64_t total = pixels + opened.tableAt + 8 + AesContainerSize(opened.content.size());
  // Limit 0 fails the first write, pixels - 1 the last pixel bytes, pixels + 10 and pixels + 50
  // the writes after the blocks, and total - 1 only the very last byte.
  for (std::int64_t limit : {std::int64_t{0}, pixels - 1, pixels + 10, pixels + 50, total - 1}) {
    SCOPED_TRACE(limit);
    TestProjectHost full;
    // A fresh host per limit starts at version 7, which a failed save must leave as it is.
    full.loadedVersion = 7;
    ProjectFileWriter::FailWritesAfter(limit);
    // Both save modes must fail the same way, so each limit brings two messages and two shown and
    // hidden dialogs.
    for (int newFile : {0, 1}) EXPECT_EQ(SaveProject(loaded, full, path.c_str(), newFile), STG_E_MEDIUMFULL);
    ProjectFileWriter::FailWritesAfter(-1);
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(full.loadedVersion, 7) << "a failed save is no save";
    // Exactly one message per failed save, the first naming the full disk.
    ASSERT_EQ(full.messages.size(), 2u);
    EXPECT_NE(full.messages[0].find("message_error_out_of_disk_space"), std::string::npos);
    EXPECT_EQ(full.dialogShown, 2);
    EXPECT_EQ(full.dialogHidden, 2);
    std::size_t i = 0;
    // A failed save must not move the offsets to blocks of a file that was never committed.
    for (const ConvertInfo::Surface* s : Surfaces(loaded)) EXPECT_EQ(s->Image->ProjectDataOffset, offsets[i++]);
  }
  // Nothing but the project is left in the folder.
  std::size_t files = 0;
  // After ten failed saves the folder holds only the project, so no new file was left behind by
  // any of them.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ProjectFileTest, AFolderThatCannotBeWrittenIsReportedWithItsCode) {
  ConvertInfo source(nullptr, nullptr);
  MakeTestProject(source);
  // Two folder levels that do not exist, so the file cannot be created at all.
  const std::string path = dir.File("missing/folder/p.ovp");
  const HRESULT hr = SaveProject(source, host, path.c_str(), 1);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(host.OnlyMessage().find("message_error_cannot_create_file"), std::string::npos);
  // The code in hexadecimal, as the language texts show it: the folder is
  // missing.
  EXPECT_NE(host.OnlyMessage().find("(80070002)"), std::string::npos) << host.OnlyMessage();
  // No "(-" in the message: the code is shown as unsigned hexadecimal, not as a negative decimal
  // number.
  EXPECT_EQ(host.OnlyMessage().find("(-"), std::string::npos) << host.OnlyMessage();
  EXPECT_EQ(host.dialogShown, host.dialogHidden);
  // The source was never saved, so its offsets keep the unset value ~0 after the failure too.
  for (const ConvertInfo::Surface* s : Surfaces(source)) EXPECT_EQ(s->Image->ProjectDataOffset, ~0ull);
}

TEST_F(ProjectFileTest, RefusedFilesKeepTheOpenProject) {
  ConvertInfo source(nullptr, nullptr);
  const std::string good = SaveTestProject("good.ovp", source);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(good);
  struct Case {
    const char* what;
    const char* message;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"missing file", "message_error_cannot_open_file", [](const std::string&) {}},
      // Names that open but hold no project: said in words, never with an
      // error number left over from an earlier call.
      {"folder", "message_error_load_not_orvalen_project",
       [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"named pipe", "message_error_load_not_orvalen_project",
       [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"endless device", "message_error_load_not_orvalen_project",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"not a project", "message_error_load_not_orvalen_project",
       [](const std::string& p) { TempDir::Write(p, "GIF89a and so on, long enough for a header"); }},
      {"version 15", "message_error_load_old_file_format",
       [&](const std::string& p) {
         auto b = bytes;
         // Byte 4 is the version; only the version changes, so only that check can refuse the
         // file.
         b[4] = 15;
         TempDir::Write(p, std::string(b.begin(), b.end()));
       }},
      {"version 26", "message_error_load_new_unknown_file_format",
       [&](const std::string& p) {
         auto b = bytes;
         b[4] = 26;
         TempDir::Write(p, std::string(b.begin(), b.end()));
       }},
      {"no table", "message_error_load_bad_file",
       [&](const std::string& p) {
         auto b = bytes;
         // The four bytes at 16 hold the table's offset; all ones put it past the end of any file.
         std::memset(&b[16], 0xFF, 4);
         TempDir::Write(p, std::string(b.begin(), b.end()));
       }},
      {"truncated in the pixels", "message_error_load_bad_file",
       [&](const std::string& p) { TempDir::Write(p, std::string(bytes.begin(), bytes.end() - 100)); }},
      {"truncated in the table", "message_error_load_bad_file",
       [&](const std::string& p) { TempDir::Write(p, std::string(bytes.begin(), bytes.begin() + 60)); }},
      {"header cut short", "message_error_load_bad_file",
       [&](const std::string& p) { TempDir::Write(p, std::string(bytes.begin(), bytes.begin() + 10)); }},
      {"group list naming the root", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         const std::uint32_t r = f.Record(f.root, ProjectRecord::kGroups);
         // The group list's first entry is set to the root table, so reading the groups would meet
         // the root again.
         f.SetU32(f.U32(r + 12), f.root);
         f.Write(p);
       }},
      {"surface list naming its own layer", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         const std::uint32_t layer = f.FirstLayer();
         // The surface list record's offset is set to the layer table itself, so the layer would
         // be read as its own surface list.
         f.SetU32(f.Record(layer, ProjectRecord::kSurfaces) + 12, layer);
         f.Write(p);
       }},
      {"one layer table listed twice", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         const std::uint32_t r = f.Record(f.FirstGroup(), ProjectRecord::kLayers);
         // The second entry of the first group's layer list is set to its first, so one layer
         // table appears twice in the tree.
         f.SetU32(f.U32(r + 12) + 4, f.U32(f.U32(r + 12)));
         f.Write(p);
       }},
      {"huge width", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         // A width of 2^31 - 1 must be refused on its own, whatever the height.
         f.SetU32(f.Record(f.FirstSurface(), ProjectRecord::kSublayerWidth) + 12, 0x7FFFFFFF);
         f.Write(p);
       }},
      {"width times height beyond 32 bits", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         // 65536 by 65536 is 2^32 pixels, one more than a 32-bit count holds, so the product must
         // be refused even though each side is moderate.
         f.SetU32(f.Record(f.FirstSurface(), ProjectRecord::kSublayerWidth) + 12, 0x10000);
         f.SetU32(f.Record(f.FirstSurface(), ProjectRecord::kSublayerHeight) + 12, 0x10000);
         f.Write(p);
       }},
      {"wrong block length", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         auto b = bytes;
         b[f.FirstPixels()] = 3;  // the 1 x 1 image's block claims 3 bytes
         TempDir::Write(p, std::string(b.begin(), b.end()));
       }},
      {"wrong table length", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         auto b = bytes;
         b[f.tableAt + 8] += 16;  // the plain length needs another block
         TempDir::Write(p, std::string(b.begin(), b.end()));
       }},
      {"string without its end", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         const std::uint32_t r = f.Record(f.root, ProjectRecord::kLenseType);
         // The last byte of the lens type's data, its terminating zero, becomes a letter, so the
         // string has no end within its length.
         f.content[f.U32(r + 12) + f.U32(r + 4) - 1] = 'x';
         f.Write(p);
       }},
      {"record count beyond the content", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         // The first surface table's record count, the u32 at its start, claims 0x10000000 records
         // of 16 bytes each, far beyond the content.
         f.SetU32(f.FirstSurface(), 0x10000000);
         f.Write(p);
       }},
      {"pixel offset outside the file", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         const std::uint32_t data = f.U32(f.Record(f.FirstSurface(), ProjectRecord::kPixelOffset) + 12);
         // Eight bytes of all ones give a pixel offset no file can reach.
         std::memset(&f.content[data], 0xFF, 8);
         f.Write(p);
       }},
      {"unknown pixel kind", "message_error_load_bad_file",
       [&](const std::string& p) {
         OpenedProjectFile f(good);
         // Pixel kind 3 is beyond the kinds the loader accepts.
         f.SetU32(f.Record(f.FirstSurface(), ProjectRecord::kPixelKind) + 12, 3);
         f.Write(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File(std::string("bad ") + c.what + ".ovp");
    c.make(path);
    ConvertInfo open(nullptr, nullptr);
    MakeOpenProject(open);
    TestProjectHost h;
    // Version 7 and ICM mode 1 are marks that a refused load must not overwrite on the host.
    h.loadedVersion = 7;
    h.icmMode = 1;
    // errno is left at EEXIST, 17 on this platform, so the check for "(17)" shows that the message
    // never carries a number from an earlier call.
    errno = EEXIST;  // what an earlier call may have left
    const ProjectLoadResult r = LoadProject(open, h, path.c_str());
    EXPECT_EQ(r.Result, 0);
    EXPECT_FALSE(r.ModelReplaced);
    EXPECT_NE(h.OnlyMessage().find(c.message), std::string::npos) << h.OnlyMessage();
    EXPECT_EQ(h.OnlyMessage().find("(17)"), std::string::npos) << h.OnlyMessage();
    // Only the missing file is reported with its own errno, ENOENT; names that open but hold no
    // project are reported in words only.
    if (std::string(c.what) == "missing file")
      EXPECT_NE(h.OnlyMessage().find("(" + std::to_string(ENOENT) + ")"), std::string::npos) << h.OnlyMessage();
    // Each message must name the path that was tried.
    EXPECT_NE(h.OnlyMessage().find(path), std::string::npos) << "the message names the file";
    EXPECT_EQ(h.loadedVersion, 7);
    EXPECT_EQ(h.icmMode, 1);
    EXPECT_EQ(h.dialogShown, h.dialogHidden);
    ExpectOpenProjectKept(open);
  }
}

// A number that is not finite never goes into a file: the save is refused
// before the file is touched, whichever record would hold it.
TEST_F(ProjectFileTest, ANumberThatIsNotFiniteIsRefusedBeforeTheFileIsTouched) {
  struct Case {
    const char* what;
    void (*spoil)(ConvertInfo&);
  } cases[] = {
      {"view distance", [](ConvertInfo& m) { m.ViewDistance = std::numeric_limits<float>::infinity(); }},
      {"stereoscope offset", [](ConvertInfo& m) { m.SetStereoscopeOffsetTop(std::nanf("")); }},
      {"layer depth", [](ConvertInfo& m) { m.LayerGroups->Next->Layers->Next->Depth = std::nanf(""); }},
      {"surface scale",
       [](ConvertInfo& m) { m.LayerGroups->Next->Layers->Next->Surfaces->Next->Scale.x = -std::numeric_limits<float>::infinity(); }},
  };
  ConvertInfo saved(nullptr, nullptr);
  const std::string path = SaveTestProject("finite.ovp", saved);
  const std::vector<std::uint8_t> before = ReadWholeFile(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertInfo m(nullptr, nullptr);
    ASSERT_EQ(LoadProject(m, host, path.c_str()).Result, 1);
    c.spoil(m);
    // Both save modes are tried on the same spoilt model; neither may change a byte of the
    // existing file.
    for (int newFile : {0, 1}) {
      TestProjectHost h;
      h.loadedVersion = 25;
      // E_INVALIDARG and the not-finite message, given before any write begins.
      EXPECT_EQ(SaveProject(m, h, path.c_str(), newFile), E_INVALIDARG);
      EXPECT_NE(h.OnlyMessage().find("message_error_save_value_not_finite"), std::string::npos) << h.OnlyMessage();
      EXPECT_EQ(ReadWholeFile(path), before);
    }
    const std::string fresh = dir.File("never.ovp");
    EXPECT_EQ(SaveProject(m, host, fresh.c_str(), 1), E_INVALIDARG);
    // Saved as a new file the project is refused too, and no file is created at all.
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
}

// A file holding a number that is not finite or outside its field's range
// (another writer's, or a damaged one) still opens: the value gives way to
// the field's default and the log says so.
TEST_F(ProjectFileTest, ANumberThatIsNotFiniteOrOutOfRangeInAFileGivesItsDefault) {
  ConvertInfo source(nullptr, nullptr);
  const std::string good = SaveTestProject("nan.ovp", source);
  const ConvertInfo defaults(nullptr, nullptr);
  const ConvertInfo::Layer freshLayer;
  const ConvertInfo::Surface freshSurface;
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  using Record = std::function<std::uint32_t(const OpenedProjectFile&)>;
  // Each builder returns a function that finds its record in a freshly opened copy, so every case
  // patches its own copy of the saved file.
  auto root = [](std::uint32_t type) -> Record { return [type](const OpenedProjectFile& f) { return f.Record(f.root, type); }; };
  auto layer = [](std::uint32_t type) -> Record {
    return [type](const OpenedProjectFile& f) { return f.Record(f.FirstLayer(), type); };
  };
  auto surface = [](std::uint32_t type) -> Record {
    return [type](const OpenedProjectFile& f) { return f.Record(f.FirstSurface(), type); };
  };
  // The replacing layer's first surface (the third layer's).
  auto canvas = [](std::uint32_t type) -> Record {
    return [type](const OpenedProjectFile& f) {
      // The second entry of the root's group list is the second group; the record lies in the
      // first surface of that group's first layer, the one replacing(m) reaches.
      const std::uint32_t group2 = f.U32(f.U32(f.Record(f.root, ProjectRecord::kGroups) + 12) + 4);
      return f.Record(f.FirstChild(f.FirstChild(group2, ProjectRecord::kLayers), ProjectRecord::kSurfaces), type);
    };
  };
  auto firstLayer = [](const ConvertInfo& m) { return m.LayerGroups->Next->Layers->Next; };
  auto replacing = [](const ConvertInfo& m) { return m.LayerGroups->Next->Next->Layers->Next->Surfaces->Next; };
  // The stereoscope's sides are read in the photo's aspect, the height after
  // the width: a side out of range is the one the other side gives.
  ConvertInfo fromWidth(nullptr, nullptr), fromHeight(nullptr, nullptr);
  // fromWidth gets only its width and fromHeight only its height, so the other side of each is
  // what the photo's aspect derives. An out-of-range side must load as exactly that.
  for (ConvertInfo* m : {&fromWidth, &fromHeight}) m->SetHorizontalPhoto(source.HorizontalPhoto);
  fromWidth.SetStereoscopeImageWidth(source.GetStereoscopeImageWidth(), 1);
  fromHeight.SetStereoscopeImageHeight(source.GetStereoscopeImageHeight(), 1);
  struct Case {
    const char* what;
    Record record;
    float value;     // put into the record (as f32, or as i32 for pixel sides)
    bool integer;
    std::function<float(const ConvertInfo&)> read;
    float expected;  // the field's default
  } cases[] = {
      {"view distance NaN", root(ProjectRecord::kViewDistance), nan, false,
       [](const ConvertInfo& m) { return m.ViewDistance; }, defaults.ViewDistance},
      {"view distance infinite", root(ProjectRecord::kViewDistance), inf, false,
       [](const ConvertInfo& m) { return m.ViewDistance; }, defaults.ViewDistance},
      {"view distance 0", root(ProjectRecord::kViewDistance), 0.0f, false,
       [](const ConvertInfo& m) { return m.ViewDistance; }, defaults.ViewDistance},
      {"view distance -1", root(ProjectRecord::kViewDistance), -1.0f, false,
       [](const ConvertInfo& m) { return m.ViewDistance; }, defaults.ViewDistance},
      {"layer depth -infinite", layer(ProjectRecord::kDepth), -inf, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Depth; }, freshLayer.Depth},
      {"layer depth 5000", layer(ProjectRecord::kDepth), 5000.0f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Depth; }, freshLayer.Depth},
      {"layer depth 1e30", layer(ProjectRecord::kDepth), 1e30f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Depth; }, freshLayer.Depth},
      {"layer scale NaN", layer(ProjectRecord::kScaleX), nan, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Scale.x; }, 1.0f},
      {"layer scale 0", layer(ProjectRecord::kScaleX), 0.0f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Scale.x; }, 1.0f},
      {"layer scale 1e30", layer(ProjectRecord::kScaleY), 1e30f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Scale.y; }, 1.0f},
      {"layer scale -1e30", layer(ProjectRecord::kScaleY), -1e30f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Scale.y; }, 1.0f},
      {"layer position 1e30", layer(ProjectRecord::kPositionX), 1e30f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Position.x; }, freshLayer.Position.x},
      {"layer position -1e30", layer(ProjectRecord::kPositionY), -1e30f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Position.y; }, freshLayer.Position.y},
      // A pixel frame out of range is the layer's largest image (1 x 1).
      {"pixel width 0", layer(ProjectRecord::kPixelWidth), 0.0f, true,
       [&](const ConvertInfo& m) { return float(firstLayer(m)->PixelWidth); }, 1.0f},
      {"pixel width 2^31-1", layer(ProjectRecord::kPixelWidth), 2147483647.0f, true,
       [&](const ConvertInfo& m) { return float(firstLayer(m)->PixelWidth); }, 1.0f},
      {"pixel height -5", layer(ProjectRecord::kPixelHeight), -5.0f, true,
       [&](const ConvertInfo& m) { return float(firstLayer(m)->PixelHeight); }, 1.0f},
      {"surface scale infinite", surface(ProjectRecord::kSurfaceScaleY), inf, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Surfaces->Next->Scale.y; }, 1.0f},
      {"surface scale 0", surface(ProjectRecord::kSurfaceScaleX), 0.0f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Surfaces->Next->Scale.x; }, 1.0f},
      {"surface position 1e30", surface(ProjectRecord::kSurfacePositionX), 1e30f, false,
       [&](const ConvertInfo& m) { return firstLayer(m)->Surfaces->Next->Position.x; }, freshSurface.Position.x},
      {"canvas size 0", canvas(ProjectRecord::kCanvasSizeX), 0.0f, false,
       [&](const ConvertInfo& m) { return replacing(m)->CanvasSize.x; }, 1.0f},
      {"canvas position -1e30", canvas(ProjectRecord::kCanvasPositionY), -1e30f, false,
       [&](const ConvertInfo& m) { return replacing(m)->CanvasPosition.y; }, freshSurface.CanvasPosition.y},
      {"stereoscope offset 1e30", root(ProjectRecord::kStereoscopeOffsetTop), 1e30f, false,
       [](const ConvertInfo& m) { return m.GetStereoscopeOffsetTop(); }, defaults.GetStereoscopeOffsetTop()},
      {"stereoscope offset -5000", root(ProjectRecord::kStereoscopeOffsetTop), -5000.0f, false,
       [](const ConvertInfo& m) { return m.GetStereoscopeOffsetTop(); }, defaults.GetStereoscopeOffsetTop()},
      {"stereoscope image height -1", root(ProjectRecord::kStereoscopeImageHeight), -1.0f, false,
       [](const ConvertInfo& m) { return m.GetStereoscopeImageHeight(); }, fromWidth.GetStereoscopeImageHeight()},
      {"stereoscope image height 5000", root(ProjectRecord::kStereoscopeImageHeight), 5000.0f, false,
       [](const ConvertInfo& m) { return m.GetStereoscopeImageHeight(); }, fromWidth.GetStereoscopeImageHeight()},
      {"stereoscope image width 1e30", root(ProjectRecord::kStereoscopeImageWidth), 1e30f, false,
       [](const ConvertInfo& m) { return m.GetStereoscopeImageWidth(); }, fromHeight.GetStereoscopeImageWidth()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedProjectFile f(good);
    const std::uint32_t at = c.record(f);
    ASSERT_NE(at, 0u);
    // Pixel sides are stored as i32, so their value goes in as an integer and the others as f32.
    if (c.integer) f.SetValue(at, static_cast<std::int32_t>(c.value));
    else f.SetValue(at, c.value);
    const std::string path = dir.File("spoilt.ovp");
    f.Write(path);
    VlxMemoryContainer before;
    VlxErrorLog::Instance()->AppendMemoryTo(&before);
    ConvertInfo loaded(nullptr, nullptr);
    TestProjectHost h;
    const ProjectLoadResult r = LoadProject(loaded, h, path.c_str());
    EXPECT_EQ(r.Result, 1);
    // A value out of range is replaced, never skipped: no record counts as skipped and no message
    // is shown.
    EXPECT_EQ(r.SkippedRecords, 0u);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(c.read(loaded), c.expected);
    EXPECT_EQ(Surfaces(loaded).size(), Surfaces(source).size());
    VlxMemoryContainer after;
    VlxErrorLog::Instance()->AppendMemoryTo(&after);
    const std::string log = std::string(after.GetData()).substr(std::string(before.GetData()).size());
    // The log must say why the value was replaced, either as not finite or as outside its range.
    const bool told = log.find("which is not finite") != std::string::npos ||
                      log.find(" outside ") != std::string::npos;
    EXPECT_TRUE(told) << log;
  }
}

// Every ranged number stored at either edge of its range reads back as it
// was saved.
TEST_F(ProjectFileTest, NumbersAtTheEdgesOfTheirRangesReloadUnchanged) {
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high ? "high edges" : "low edges");
    // The same project is saved twice, once with every ranged value at its low edge and once at
    // its high edge.
    auto edge = [high](const value_ranges::Range& range) { return static_cast<float>(high ? range.high : range.low); };
    ConvertInfo source(nullptr, nullptr);
    MakeTestProject(source);
    source.ViewDistance = edge(value_ranges::kViewDistance);
    for (ConvertInfo::Layer* l : source.GetAllLayers()) {
      l->Depth = edge(value_ranges::kDepth);
      l->Position = VlxVector3(edge(value_ranges::kPosition), -edge(value_ranges::kPosition), 0.0f);
      l->Scale = VlxVector3(edge(value_ranges::kScale), edge(value_ranges::kScale), 0.0f);
      // Both pixel sides get the edge of the pixel-side range, converted from float to an unsigned
      // count.
      l->PixelWidth = l->PixelHeight = static_cast<std::uint32_t>(edge(value_ranges::kPixelSide));
      if (l->SurfacesType == ConvertInfo::kSurfacesHeightMap) l->HeightMapHeight = edge(value_ranges::kHeightMapHeight);
      for (ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next) {
        s->Position = VlxVector3(-edge(value_ranges::kPosition), edge(value_ranges::kPosition), 0.0f);
        s->Scale = VlxVector3(edge(value_ranges::kScale), edge(value_ranges::kScale), 0.0f);
        // Only a replacing layer's surfaces store their canvas.
        if (l->SurfacesType != ConvertInfo::kSurfacesReplacing) continue;
        s->CanvasPosition = VlxVector3(edge(value_ranges::kPosition), -edge(value_ranges::kPosition), 0.0f);
        s->CanvasSize = VlxVector3(edge(value_ranges::kScale), edge(value_ranges::kScale), 0.0f);
      }
    }
    source.FindDepthReferenceLayer();
    // Only the height is set; the width follows from the photo's aspect and is compared after the
    // load as well.
    source.SetStereoscopeImageHeight(edge(value_ranges::kStereoscopeSide), 1);
    source.SetStereoscopeOffsetTop(edge(value_ranges::kStereoscopeOffset));
    const std::string path = dir.File("edges.ovp");
    ASSERT_EQ(SaveProject(source, host, path.c_str(), 1), S_OK);
    ConvertInfo loaded(nullptr, nullptr);
    TestProjectHost h;
    const ProjectLoadResult r = LoadProject(loaded, h, path.c_str());
    EXPECT_EQ(r.Result, 1);
    EXPECT_TRUE(h.messages.empty());
    ExpectSameProject(source, loaded);
    EXPECT_EQ(loaded.GetStereoscopeImageWidth(), source.GetStereoscopeImageWidth());
    EXPECT_EQ(loaded.GetStereoscopeImageHeight(), source.GetStereoscopeImageHeight());
  }
}

// The stereoscope layouts the program makes, as the panel makes them (a
// page and centres laid out, a size typed in the photo's aspect), reload
// as they were saved: images taller than the page (a negative offset), a
// typed side whose other side is half as long again, the largest page the
// engine generates.
TEST_F(ProjectFileTest, StereoscopeLayoutsOfTheProgramReloadUnchanged) {
  const struct {
    const char* what;
    int horizontal;
    std::uint32_t pageWidth, pageHeight, centres;
    float typedWidth, typedHeight;  // 0: the layout's
  } cases[] = {
      {"the default layout", 1, 123, 58, 60, 0, 0},
      {"images taller than the page", 1, 123, 58, 60, 0, 100},
      {"the largest typed width, portrait", 0, 123, 58, 60, 1000, 0},
      {"the largest typed height, landscape", 1, 2774, 100, 1500, 0, 1000},
      {"the largest page", 1, 2774, 2774, 1385, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertInfo source(nullptr, nullptr);
    MakeTestProject(source);
    source.SetHorizontalPhoto(c.horizontal);
    source.SetCustomOutputWidth(ConvertInfo::kOutputStereoscope, c.pageWidth, 0);
    source.SetCustomOutputHeight(ConvertInfo::kOutputStereoscope, c.pageHeight, 0);
    source.SetStereoscopeCentersDistance(c.centres);
    source.UpdateStereoscopeLayout(1);
    // A typed side replaces the layout's own value; 0 in the table keeps the layout's, so only the
    // cases that type one differ here.
    if (c.typedWidth > 0) source.SetStereoscopeImageWidth(c.typedWidth, 1);
    if (c.typedHeight > 0) source.SetStereoscopeImageHeight(c.typedHeight, 1);
    source.UpdateStereoscopeLayout(2);
    const std::string path = dir.File("layout.ovp");
    ASSERT_EQ(SaveProject(source, host, path.c_str(), 1), S_OK);
    VlxMemoryContainer before;
    VlxErrorLog::Instance()->AppendMemoryTo(&before);
    ConvertInfo loaded(nullptr, nullptr);
    TestProjectHost h;
    ASSERT_EQ(LoadProject(loaded, h, path.c_str()).Result, 1);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(loaded.GetStereoscopeImageWidth(), source.GetStereoscopeImageWidth());
    EXPECT_EQ(loaded.GetStereoscopeImageHeight(), source.GetStereoscopeImageHeight());
    EXPECT_EQ(loaded.GetStereoscopeOffsetTop(), source.GetStereoscopeOffsetTop());
    VlxMemoryContainer after;
    VlxErrorLog::Instance()->AppendMemoryTo(&after);
    const std::string log = std::string(after.GetData()).substr(std::string(before.GetData()).size());
    // Layouts the program makes must never be logged as out of range when they are read back.
    EXPECT_EQ(log.find(" outside "), std::string::npos) << "nothing out of range: " << log;
  }
}

// A sub-layer name longer than its field is cut on a character boundary:
// saved and loaded again it is the same text, not a broken one.
TEST_F(ProjectFileTest, ALongSubLayerNameIsCutBetweenCharacters) {
  ConvertInfo source(nullptr, nullptr);
  const std::string good = SaveTestProject("names.ovp", source);
  // 300 two-byte letters: the field's 511 bytes would end in the middle of
  // the 256th.
  std::string name;
  // Each letter is two bytes, so 300 of them make 600 bytes; 255 whole letters fill 510 bytes, and
  // the 256th would need bytes 511 and 512.
  for (int i = 0; i < 300; ++i) name += "Ж";
  OpenedProjectFile f(good);
  const std::uint32_t at = f.Record(f.FirstSurface(), ProjectRecord::kSublayerName);
  ASSERT_NE(at, 0u);
  // The long name is appended at the end of the content; the old text stays where it was but is no
  // longer referred to.
  const std::uint32_t text = static_cast<std::uint32_t>(f.content.size());
  f.content.insert(f.content.end(), name.begin(), name.end());
  f.content.push_back(0);
  // The length includes the terminating zero, 601, and the record's offset now points at the new
  // text.
  f.SetU32(at + 4, static_cast<std::uint32_t>(name.size() + 1));
  f.SetU32(at + 12, text);
  const std::string path = dir.File("long name.ovp");
  f.Write(path);

  ConvertInfo loaded(nullptr, nullptr);
  TestProjectHost h;
  ASSERT_EQ(LoadProject(loaded, h, path.c_str()).Result, 1);
  const std::string cut = Surfaces(loaded)[0]->Image->Name;
  // The cut keeps 510 bytes rather than the 511 the field could hold, since byte 511 would be half
  // a letter.
  EXPECT_EQ(cut, name.substr(0, 510)) << "255 whole letters";
  const std::string again = dir.File("saved again.ovp");
  ASSERT_EQ(SaveProject(loaded, h, again.c_str(), 1), S_OK);
  ConvertInfo reloaded(nullptr, nullptr);
  ASSERT_EQ(LoadProject(reloaded, h, again.c_str()).Result, 1);
  EXPECT_EQ(std::string(Surfaces(reloaded)[0]->Image->Name), cut);
}

TEST_F(ProjectFileTest, SkippedRecordsAreCountedAndTold) {
  ConvertInfo source(nullptr, nullptr);
  const std::string good = SaveTestProject("skip.ovp", source);
  struct Case {
    const char* what;
    std::uint32_t (*record)(const OpenedProjectFile&);
    std::uint32_t newType;  // 0: keep the type, set the value to 99
    int result;
    std::uint32_t skipped;
    bool treeRead;
  } cases[] = {
      // An unknown record ends its own table: the layer's records after
      // 0x113 (11 of them, the first unknown) are lost, the surfaces stay.
      {"unknown layer record", [](const OpenedProjectFile& f) { return f.Record(f.FirstLayer(), ProjectRecord::kDepth); },
       0x999, 1, 11, true},
      // The root table stops there too: the group list after it is not read.
      {"unknown root record", [](const OpenedProjectFile& f) { return f.Record(f.root, ProjectRecord::kLockWidth); }, 0x999,
       0, 5, false},
      {"surfaces type out of range",
       [](const OpenedProjectFile& f) { return f.Record(f.FirstLayer(), ProjectRecord::kSurfacesType); }, 0, 1, 1, true},
      {"load kind out of range",
       [](const OpenedProjectFile& f) { return f.Record(f.FirstSurface(), ProjectRecord::kLoadKind); }, 0, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedProjectFile f(good);
    const std::uint32_t at = c.record(f);
    ASSERT_NE(at, 0u);
    // A case either gives the record an unknown type or keeps the type and puts 99 into its value.
    if (c.newType) f.SetU32(at, c.newType);
    else f.SetU32(at + 12, 99);
    const std::string path = dir.File("skipped.ovp");
    f.Write(path);
    ConvertInfo open(nullptr, nullptr);
    MakeOpenProject(open);
    TestProjectHost h;
    const ProjectLoadResult r = LoadProject(open, h, path.c_str());
    EXPECT_EQ(r.Result, c.result);
    // Even with records lost the project is replaced, and the message carries the number of
    // skipped records in parentheses.
    EXPECT_TRUE(r.ModelReplaced);
    EXPECT_EQ(r.SkippedRecords, c.skipped);
    EXPECT_NE(h.OnlyMessage().find("message_warning_load_skipped_records"), std::string::npos);
    EXPECT_NE(h.OnlyMessage().find("(" + std::to_string(c.skipped) + ")"), std::string::npos) << h.OnlyMessage();
    // Only the lost root records cost the whole tree; the others keep every surface of the source.
    EXPECT_EQ(Surfaces(open).size(), c.treeRead ? Surfaces(source).size() : 0u);
  }
}

TEST_F(ProjectFileTest, AHandMadeVersion20FileLoads) {
  // The fixture was enciphered with one particular built-in key; a build with another key skips
  // the test.
  if (Key() != "OrvalenCipherKey") GTEST_SKIP() << "the fixture is enciphered with the default key";
  ConvertInfo m(nullptr, nullptr);
  MakeOpenProject(m);
  host.icmMode = 1;
  // The path does not exist and the database is never loaded, so it holds only the lens added
  // below.
  LensesDatabase lenses("/nonexistent/LensesBase.ini");
  LensesDatabase::DatabaseElement lens{};
  std::snprintf(lens.Name, sizeof lens.Name, "Old lens");
  std::snprintf(lens.ViewDistance, sizeof lens.ViewDistance, "120");
  std::snprintf(lens.Angle, sizeof lens.Angle, "35");
  lenses.Add(lens);
  host.lenses = &lenses;
  const ProjectLoadResult r = LoadProject(m, host, FixturePath("ovp/version20.ovp").c_str());
  EXPECT_EQ(r.Result, 1);
  EXPECT_EQ(r.SkippedRecords, 0u);
  EXPECT_TRUE(host.messages.empty()) << host.OnlyMessage();
  EXPECT_EQ(host.loadedVersion, 20);
  EXPECT_EQ(host.icmMode, 0) << "files before version 21 have no ICM mode";
  EXPECT_EQ(m.GetLenseSize(), 60.0) << "the f32 pitch widened";
  EXPECT_STREQ(m.LenseType, "Old lens");
  EXPECT_EQ(m.LenseSetupType, ConvertInfo::kLenseSetupAuto) << "found in the database";
  EXPECT_EQ(m.ViewAngle, 35.0f);
  EXPECT_EQ(m.ViewDistance, 40.0f) << "the file's own view distance follows the lens";
  EXPECT_STREQ(m.OutputFileNames[1], "C:/out/print.tif");
  ASSERT_EQ(Surfaces(m).size(), 1u);
  const ConvertInfo::Sublayer* sub = Surfaces(m)[0]->Image;
  EXPECT_STREQ(sub->Owner->FileName, "C:/Pictures/old.bmp");
  EXPECT_EQ(sub->Owner->LoadKind, ConvertInfo::kLoadSublayersOverUnion);
  EXPECT_EQ(std::string(sub->Name), Cp1251ToUtf8("\xD1\xEB\xEE\xE9"));
  EXPECT_EQ(std::string(sub->Name), "Слой");
  // The fixture's only pixel block lies at offset 16384 of the file.
  EXPECT_EQ(sub->ProjectDataOffset, 16384u);
  ASSERT_EQ(sub->Pixels->GetPixelKind(), TextureCache::kRgba);
  const std::uint8_t expected[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 128};
  EXPECT_EQ(0, std::memcmp(sub->Pixels->GetPixels(), expected, sizeof expected));
  // Saved in place, a version-20 project is written whole and reads back.
  const std::string copy = dir.File("from20.ovp");
  // The save goes to a copy, so the fixture itself is never overwritten.
  std::filesystem::copy_file(FixturePath("ovp/version20.ovp"), copy);
  ASSERT_EQ(SaveProject(m, host, copy.c_str(), 0), S_OK);
  ConvertInfo again(nullptr, nullptr);
  ASSERT_EQ(LoadProject(again, host, copy.c_str()).Result, 1);
  ExpectSameProject(m, again);
}

TEST(ProjectLenseType, TakesTheFirstLensOfThatNameOrKeepsTheTypedValues) {
  LensesDatabase db("/nonexistent/LensesBase.ini");
  LensesDatabase::DatabaseElement a{}, b{};
  std::snprintf(a.Name, sizeof a.Name, "Twin");
  std::snprintf(a.ViewDistance, sizeof a.ViewDistance, "55.5");
  std::snprintf(a.Angle, sizeof a.Angle, "30");
  b = a;
  std::snprintf(b.ViewDistance, sizeof b.ViewDistance, "99");
  db.Add(a);
  db.Add(b);
  ConvertInfo m(nullptr, nullptr);
  m.ViewDistance = 10.0f;
  m.ViewAngle = 20.0f;
  SetLenseType(m, &db, "Twin");
  EXPECT_STREQ(m.LenseType, "Twin");
  EXPECT_EQ(m.ViewDistance, 55.5f);
  EXPECT_EQ(m.ViewAngle, 30.0f);
  EXPECT_EQ(m.LenseSetupType, ConvertInfo::kLenseSetupAuto);
  // Whether the database exists or is null, a name it lacks is only typed: the view distance and
  // angle taken from the first Twin stay.
  for (const LensesDatabase* database : {static_cast<const LensesDatabase*>(&db), static_cast<const LensesDatabase*>(nullptr)}) {
    SetLenseType(m, database, "twin");
    EXPECT_STREQ(m.LenseType, "twin");
    EXPECT_EQ(m.LenseSetupType, ConvertInfo::kLenseSetupManual);
    EXPECT_EQ(m.ViewDistance, 55.5f);
    EXPECT_EQ(m.ViewAngle, 30.0f);
  }
}

}  // namespace

namespace {

// Projects written by the fuzz seeds' own writer (Python): the reader
// takes every record of a file it did not write itself.
TEST(ProjectFileSeeds, FilesOfAnotherWriterLoadWhole) {
  if (Key() != "OrvalenCipherKey") GTEST_SKIP() << "the seeds are enciphered with the default key";
  struct Case {
    const char* file;
    std::size_t surfaces;
    int version;
  } cases[] = {{"saved-two-layers.ovp", 4, 25}, {"saved-empty.ovp", 0, 25}, {"saved-v23.ovp", 1, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ConvertInfo m(nullptr, nullptr);
    TestProjectHost host;
    const ProjectLoadResult r = LoadProject(m, host, FixturePath((std::string("fuzz/OvpProject/") + c.file).c_str()).c_str());
    EXPECT_EQ(r.Result, 1);
    EXPECT_EQ(r.SkippedRecords, 0u);
    EXPECT_TRUE(host.messages.empty()) << host.OnlyMessage();
    EXPECT_EQ(host.loadedVersion, c.version);
    EXPECT_EQ(Surfaces(m).size(), c.surfaces);
    for (const ConvertInfo::Surface* s : Surfaces(m)) {
      const TextureCache* p = s->Image->Pixels.get();
      // Byte i of every block is (i * 37 + 11) mod 256, so byte 0 is 11 and byte 1 is 48; any
      // shifted or truncated block shows at once.
      for (std::uint64_t i = 0; i < p->GetPixelBytes(); ++i)
        ASSERT_EQ(const_cast<TextureCache*>(p)->GetPixels()[i], static_cast<std::uint8_t>((i * 37 + 11) & 0xFF));
    }
  }
}

}  // namespace

namespace {

TEST_F(ProjectFileTest, AFileWithoutTheIcmRecordKeepsTheProgramsMode) {
  ConvertInfo source(nullptr, nullptr);
  const std::string good = SaveTestProject("icm.ovp", source);
  // The root table without its ICM record: the records after it and the
  // table's end marker move up.
  OpenedProjectFile f(good);
  const std::uint32_t icm = f.Record(f.root, ProjectRecord::kIcmMode);
  ASSERT_NE(icm, 0u);
  const std::uint32_t count = f.U32(f.root);
  // A table is its u32 count, 16 bytes per record and a 4-byte end marker; with count records it
  // ends 4 + 16 * count + 4 bytes after its start.
  const std::uint32_t end = f.root + 4 + 16 * count + 4;
  // The records after the ICM record and the marker move up 16 bytes; the count then drops by one
  // so the moved marker is read where the table now ends.
  std::memmove(&f.content[icm], &f.content[icm + 16], end - icm - 16);
  f.SetU32(f.root, count - 1);
  const std::string path = dir.File("no icm.ovp");
  f.Write(path);
  // With no record in the file, the host's mode must stay as it was, 0 or 1.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ConvertInfo m(nullptr, nullptr);
    TestProjectHost h;
    h.icmMode = mode;
    const ProjectLoadResult r = LoadProject(m, h, path.c_str());
    EXPECT_EQ(r.Result, 1) << h.OnlyMessage();
    EXPECT_EQ(h.loadedVersion, 25);
    EXPECT_EQ(h.icmMode, mode);
  }
}

// The saved file rewritten as a writer that leaves flag bit 0 clear does:
// no u32 at 20, the table right after the header; the bytes after the table
// stay where they were, so the pixel and preview offsets still hold.
std::vector<std::uint8_t> WithoutField20(std::vector<std::uint8_t> b, std::uint8_t version) {
  std::uint32_t flags, tableAt, e;
  std::memcpy(&flags, &b[12], 4);
  std::memcpy(&tableAt, &b[16], 4);
  std::memcpy(&e, &b[tableAt], 4);
  // tableEnd is found before anything moves, since it is needed in the old positions to put the 4
  // bytes back.
  const std::uint32_t tableEnd = tableAt + 8 + e;
  b[4] = version;
  flags &= ~1u;
  std::memcpy(&b[12], &flags, 4);
  tableAt -= 4;
  std::memcpy(&b[16], &tableAt, 4);
  // Removing the field at 20 pulls the table 4 bytes forward, which matches tableAt - 4 in the
  // header.
  b.erase(b.begin() + 20, b.begin() + 24);
  // Four zero bytes at the old table end, now tableEnd - 4, push everything after the table back
  // to its old position. A block at 16384 stays at 16384, so the stored offsets still hold.
  b.insert(b.begin() + (tableEnd - 4), 4, 0);
  return b;
}

TEST_F(ProjectFileTest, FlagBitZeroSaysOnlyWhetherTheFieldAt20IsPresent) {
  ConvertInfo source(nullptr, nullptr);
  const std::string good = SaveTestProject("field20.ovp", source);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(good);
  struct Case {
    std::uint8_t version;
    const char* message;  // null: the project loads
  } cases[] = {
      {16, nullptr},
      {21, nullptr},
      {25, nullptr},
      {15, "message_error_load_old_file_format"},
      {26, "message_error_load_new_unknown_file_format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    // Every version gets the same rewrite, so only the version byte decides whether the file
    // loads.
    const std::vector<std::uint8_t> b = WithoutField20(bytes, c.version);
    const std::string path = dir.File("bit 0 clear " + std::to_string(c.version) + ".ovp");
    TempDir::Write(path, std::string(b.begin(), b.end()));
    ConvertInfo m(nullptr, nullptr);
    TestProjectHost h;
    const ProjectLoadResult r = LoadProject(m, h, path.c_str());
    if (!c.message) {
      EXPECT_EQ(r.Result, 1) << h.OnlyMessage();
      EXPECT_EQ(h.loadedVersion, c.version);
      ASSERT_EQ(Surfaces(m).size(), Surfaces(source).size());
      // The same first pixel byte shows that the reader found the block at the offset the file
      // states, not 4 bytes off.
      EXPECT_EQ(FirstPixelByte(m), FirstPixelByte(source)) << "the pixel data is found where it lies";
    } else {
      EXPECT_FALSE(r.ModelReplaced);
      EXPECT_NE(h.OnlyMessage().find(c.message), std::string::npos) << h.OnlyMessage();
    }
    // The thumbnailer still turns such a file down.
    OvpFileSource file;
    ASSERT_TRUE(file.Open(path));
    OvpHeader header;
    // Whether or not the project itself loads, the header reader refuses each of these files as
    // BadHeader.
    EXPECT_EQ(ReadOvpHeader(file, header), OvpStatus::BadHeader);
  }
}

// A project of `n` groups of one layer each, then a group of `n` layers,
// then a layer of `n` surfaces of one pixel: every list of the file long.
void MakeLongLists(ConvertInfo& m, int n) {
  ConvertInfo::LayerGroup* group = m.LayerGroups;
  // n + 2 groups: the first n get one layer each, group n + 1 gets n layers, and group n + 2 one
  // layer of n surfaces.
  for (int i = 0; i < n + 2; ++i) group = group->Next = new ConvertInfo::LayerGroup();
  ConvertInfo::LayerGroup* g = m.LayerGroups->Next;
  // After the loop g is group n + 1, the one that takes the long list of layers.
  for (int i = 0; i < n; ++i, g = g->Next) g->Layers->Next = new ConvertInfo::Layer();
  ConvertInfo::Layer* layer = g->Layers;
  for (int i = 0; i < n; ++i) layer = layer->Next = new ConvertInfo::Layer();
  // g->Next is the last group; its only layer carries all the surfaces.
  ConvertInfo::Layer* surfaces = g->Next->Layers->Next = new ConvertInfo::Layer();
  ConvertInfo::Surface* s = surfaces->Surfaces;
  for (int i = 0; i < n; ++i) {
    s = s->Next = new ConvertInfo::Surface();
    s->Image = AddTestImage(m, 1, 1, TextureCache::kRgba, static_cast<std::uint32_t>(i), "/dot.png", "dot");
  }
}

// Each group, layer and surface of a file costs a bounded amount of work,
// however long its list: loading stays linear in the number of records.
TEST(ProjectLoadWork, LongListsCostABoundedNumberOfStepsPerNode) {
  for (int n : {300, 1200}) {
    SCOPED_TRACE(n);
    TempDir dir;
    TestProjectHost host;
    ConvertInfo source(nullptr, nullptr);
    MakeLongLists(source, n);
    const std::string path = dir.File("long.ovp");
    ASSERT_EQ(SaveProject(source, host, path.c_str(), 1), S_OK);
    ConvertInfo loaded(nullptr, nullptr);
    const ProjectLoadResult r = LoadProject(loaded, host, path.c_str());
    ASSERT_EQ(r.Result, 1) << host.OnlyMessage();
    // The groups are n + 2, the layers 2n + 1 and the surfaces n, so 4n + 3 nodes; for n = 300
    // that is 1203.
    const std::uint64_t nodes = 4u * static_cast<std::uint64_t>(n) + 3;
    EXPECT_EQ(loaded.GetAllLayers().size(), 2u * n + 1);
    EXPECT_EQ(Surfaces(loaded).size(), static_cast<std::size_t>(n));
    // The steps spent on lists may not exceed the node count, for 300 as for 1200, so four times
    // the list length costs at most four times the steps.
    EXPECT_LE(r.ListSteps, nodes);
  }
}

// The hostile seeds of the fuzz target: ten thousand groups and a group of
// ten thousand layers load in steps proportional to their number; three
// hundred surfaces that all name one 64 KiB block would decode 19 MiB from a
// 192 KiB file, and are refused as more than the project may make.
TEST(ProjectFileSeeds, HostileFilesCostWhatTheyHold) {
  if (Key() != "OrvalenCipherKey") GTEST_SKIP() << "the seeds are enciphered with the default key";
  {
    ConvertInfo m(nullptr, nullptr);
    TestProjectHost host;
    const ProjectLoadResult r = LoadProject(m, host, FixturePath("fuzz/OvpProject/many-groups.ovp").c_str());
    EXPECT_EQ(r.Result, 1);
    EXPECT_TRUE(host.messages.empty()) << host.OnlyMessage();
    EXPECT_EQ(m.GetLayerGroupCount(), 10001u);
    EXPECT_EQ(m.GetAllLayers().size(), 10000u);
    // 10001 groups and 10000 layers are 20001 nodes, the bound on the steps.
    EXPECT_LE(r.ListSteps, 20001u);
  }
  {
    ConvertInfo m(nullptr, nullptr);
    TestProjectHost host;
    const ProjectLoadResult r = LoadProject(m, host, FixturePath("fuzz/OvpProject/shared-blocks.ovp").c_str());
    // The file is refused before the model is touched, with the out-of-memory message.
    EXPECT_EQ(r.Result, 0);
    EXPECT_FALSE(r.ModelReplaced);
    EXPECT_NE(host.OnlyMessage().find("message_error_out_of_memory"), std::string::npos) << host.OnlyMessage();
    // The fresh model stays empty, so nothing from the refused file was built into it.
    EXPECT_TRUE(Surfaces(m).empty());
  }
}

}  // namespace
