// The project's construction, destruction and clearing, and what it owns.
#include "model/ConvertInfo.h"

#include <cassert>

#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayerGroup.h"

// The two sentinel heads are made here and own no data; UpdateStereoscopeLayout(1) then derives
// the stereoscope image size and top offset from the default page.
ConvertInfo::ConvertInfo(ConvertInfoApplication* application, VlxBaseVideoManager* videoManager)
    : VideoManager(videoManager),
      Application(application),
      LayerGroups(new LayerGroup()),
      ImageFiles(new ImageFile()) {
  for (VlxVector3& offset : PageOffsets) offset = VlxVector3(0.0f, 0.0f, 0.0f);
  UpdateStereoscopeLayout(1);
}

ConvertInfo::~ConvertInfo() {
  // Every result list is freed through its stored deleter; the group chain is released, then the
  // sentinel itself, and image files are deleted outright because the model alone owns them.
  for (std::uint32_t type = 0; type < kTargetCount; ++type) FreeResultFile(type);
  ReleaseLayerGroups();
  LayerGroups->Release();
  FreeImageFiles();
  delete ImageFiles;
}

void ConvertInfo::ReleaseLayerGroups() {
  // The chain is cut from the sentinel first, and each node's Next is cleared before Release, so a
  // group an undo step keeps alive no longer points into the old chain.
  LayerGroup* group = LayerGroups->Next;
  LayerGroups->Next = nullptr;
  while (group) {
    LayerGroup* next = group->Next;
    group->Next = nullptr;
    group->Release();
    group = next;
  }
}

void ConvertInfo::FreeImageFiles() {
  // The sentinel stays and ends with an empty list; the loop deletes every node after it.
  ImageFile* file = ImageFiles->Next;
  ImageFiles->Next = nullptr;
  while (file) {
    ImageFile* next = file->Next;
    delete file;
    file = next;
  }
}

void ConvertInfo::Clear() {
  ReleaseLayerGroups();
  FreeImageFiles();
  DepthReferenceLayer = nullptr;
  // Observers hear OnCleared only after groups, files and the depth reference are gone, so they
  // see an empty project.
  for (ConvertInfoCallback* callback : Callbacks) callback->OnCleared();
  for (std::uint32_t& flag : SaveFlags) flag = 0;
  for (char* name : OutputFileNames) name[0] = '\0';
  for (std::uint32_t type = 0; type < kTargetCount; ++type) {
    FreeResultFile(type);
    // Gui is null until SetGUI is called, and then only the result lists are freed.
    if (Gui) Gui->RemovePrintType(static_cast<std::int32_t>(type));
  }
}

// For sentinel→A, inserting B gives sentinel→B→A and returns B.
ConvertInfo::ImageFile* ConvertInfo::InsertImageFile(std::unique_ptr<ImageFile> file) {
  file->Next = ImageFiles->Next;
  ImageFiles->Next = file.release();
  return ImageFiles->Next;
}

ResultFile* ConvertInfo::GetResultFile(std::uint32_t type) const {
  assert(type < kTargetCount);
  return m_resultFiles[type];
}

void ConvertInfo::StoreResultFile(std::uint32_t type, ResultFile* list, ResultFileDeleter deleter) {
  assert(type < kTargetCount);
  FreeResultFile(type);
  m_resultFiles[type] = list;
  // A null list stores a null deleter, so FreeResultFile only calls a deleter when there is a list
  // to free.
  m_resultDeleters[type] = list ? deleter : nullptr;
}

void ConvertInfo::FreeResultFile(std::uint32_t type) {
  assert(type < kTargetCount);
  ResultFile* list = m_resultFiles[type];
  ResultFileDeleter deleter = m_resultDeleters[type];
  // Both slots are null before the deleter runs, so no freed list stays reachable from the model.
  m_resultFiles[type] = nullptr;
  m_resultDeleters[type] = nullptr;
  if (list) deleter(list);
}

void ConvertInfo::AddCallback(ConvertInfoCallback* callback) { Callbacks.push_back(callback); }

History* ConvertInfo::GetHistory() const { return Application ? Application->GetHistory() : nullptr; }

// Returns null when the application is missing, the GUI is missing, or it is not recording, so
// callers record nothing.
History* ConvertInfo::RecordingHistory() const {
  if (!Application) return nullptr;
  ConvertInfoGUI* gui = Application->GetGUI();
  if (!gui || gui->IsRecording() == 0) return nullptr;
  return Application->GetHistory();
}

HistoryElementTemplateCB* ConvertInfo::GuiCallback() const {
  return Application ? Application->GetGUI() : nullptr;
}
