// The project: the tree of layer groups, layers and surfaces the user
// builds, the image files the surfaces show, the output and lens
// parameters, the per-target file names and save flags, and the result
// lists of the last generations. Exactly one exists; the application
// creates it at start-up and empties it with Clear between projects.
//
// Every list of the model is singly linked behind a sentinel head of the
// element's own class that holds no data. Groups, layers and surfaces are
// reference counted (the list holds one reference; undo steps that can
// bring a removed object back hold another); image files and their
// sub-layers belong to the model alone and go only with Clear and the
// destructor, so a surface brought back by an undo finds its image.
//
// The records themselves are declared in ConvertInfoLayerGroup.h,
// ConvertInfoLayer.h, ConvertInfoSurface.h and ConvertInfoImageFile.h.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/VlxVector3.h"
#include "platform/win32/BaseTypes.h"

class VlxBaseVideoManager;
class ResultFile;  // the engine's result list
class ConvertInfoApplication;
class ConvertInfoGUI;
class ConvertInfoCallback;
class History;
class HistoryElementTemplateCB;
class ImageLoadHost;
struct AddFilesTarget;
struct ConvertDXFileToOpen;
class OvpSource;

class ConvertInfo {
 public:
  class LayerGroup;
  class Layer;
  class Surface;
  class ImageFile;
  class Sublayer;

  // The anaglyph colour mode. The application holds the value; the type is
  // named here because undo steps of the model's kind record it.
  enum AnagliphType : std::int32_t { kAnagliphColor = 0, kAnagliphHalfColor = 1, kAnagliphGray = 2 };

  // A replacing layer's variant counter (Layer::ReplaceStruct): the surface
  // shown in the current variant (-1 before a run) and the number of
  // surfaces.
  struct ReplaceStruct {
    std::int32_t Index = -1;
    std::int32_t Count = -1;
  };

  // Layer::SurfacesType values (the type is Layer::SurfacesTypes).
  enum LayerSurfacesType : std::int32_t {
    kSurfacesNormal = 0,     // the surfaces are the views ("gui_surfaces_type_normal")
    kSurfacesHeightMap = 1,  // picture and height map ("gui_surfaces_type_height_map")
    kSurfacesReplacing = 2,  // one surface per variant ("gui_surfaces_type_replacing")
  };

  // DepthSetupType values.
  static constexpr std::uint32_t kDepthManual = 0;  // "gui_depth_manual"
  static constexpr std::uint32_t kDepthAuto = 1;    // "gui_depth_auto"
  // LenseSetupType values.
  static constexpr std::int32_t kLenseSetupManual = 0;  // "gui_lense_setup_type_manual"
  static constexpr std::int32_t kLenseSetupAuto = 1;    // "gui_lense_setup_type_auto"
  // LenseOrientation values.
  static constexpr std::int32_t kLenseVario = 1;   // "gui_lense_orientation_vario"
  static constexpr std::int32_t kLenseStereo = 2;  // "gui_lense_orientation_stereo"
  // ImageFile::LoadKind values.
  static constexpr std::uint32_t kLoadEachSublayer = 1;
  static constexpr std::uint32_t kLoadMergedOnly = 2;
  static constexpr std::uint32_t kLoadSublayersOverUnion = 3;
  static constexpr std::uint32_t kLoadSublayersOverGroupUnion = 4;

  // Output types (GenerationType); index 7 names the pitch-test sheet in
  // the lists held per type.
  static constexpr std::uint32_t kOutputLensPrint = 0;
  static constexpr std::uint32_t kOutputAnagliph = 1;
  static constexpr std::uint32_t kOutputGif = 2;
  static constexpr std::uint32_t kOutputViewDirect = 3;
  static constexpr std::uint32_t kOutputViewCross = 4;
  static constexpr std::uint32_t kOutputStereoscope = 5;
  static constexpr std::uint32_t kOutputPerspectives = 6;
  static constexpr std::uint32_t kPitchTest = 7;
  static constexpr std::uint32_t kTargetCount = 8;
  static constexpr std::uint32_t kSaveFlagCount = 6;

  // The lens pitch the model accepts, in lenses per inch.
  static constexpr double kMinLenseSize = 5.0;
  static constexpr double kMaxLenseSize = 150.0;

  // Sizes of the text fields, terminator included.
  static constexpr std::size_t kNameSize = 512;
  static constexpr std::size_t kPathSize = 260;

  // Sentinel heads made, defaults set, the stereoscope layout derived from
  // the default page. Neither pointer is owned; either may be null (a
  // model without an application records nothing).
  ConvertInfo(ConvertInfoApplication* application, VlxBaseVideoManager* videoManager);
  ConvertInfo(const ConvertInfo&) = delete;
  ConvertInfo& operator=(const ConvertInfo&) = delete;
  // Frees the result lists, releases every group (the sentinel included)
  // and frees every image file.
  ~ConvertInfo();

  // Empties the project in place: groups released (undo steps may keep some
  // alive: the caller clears the history too), image files freed, no depth
  // reference, callbacks told OnCleared, save flags and output names
  // cleared, result lists freed and each type removed from the GUI's print
  // list. Orientation, resolutions, lens values, locks, custom and
  // stereoscope sizes, set-up types and page offsets keep their values.
  void Clear();
  // The GUI that shows the model's messages and print-type list.
  void SetGUI(ConvertInfoGUI* gui) { Gui = gui; }

  // ---- Records and ownership ----------------------------------------
  // Puts the image file at the front of the image-file list (right after
  // the sentinel), where the loader puts every new one; returns it.
  ImageFile* InsertImageFile(std::unique_ptr<ImageFile> file);

  // The result list of target `type` (0..7), or null.
  ResultFile* GetResultFile(std::uint32_t type) const;
  // Takes the list as that of target `type` (0..7), freeing the one held
  // before. A template, so that the list is deleted by code that knows its
  // type (the engine's library is above the model's).
  template <class List = ResultFile>
  void SetResultFile(std::uint32_t type, std::unique_ptr<List> list) {
    StoreResultFile(type, list.release(), [](ResultFile* held) { delete static_cast<List*>(held); });
  }
  // Frees the result list of target `type` (0..7) and sets it to null.
  void FreeResultFile(std::uint32_t type);

  // ---- Counting, finding, listing (ConvertInfoTree.cpp) --------------
  std::uint32_t GetLayerGroupCount() const;
  std::uint32_t GetLayerCount(const LayerGroup* group) const;
  std::uint32_t GetSurfaceCount(const Layer* layer) const;
  // Index over all groups in order; -1 when the layer is not in the project.
  std::int32_t GetLayerIndex(const Layer* layer) const;
  // Index inside its layer; -1 when the surface is not in the project.
  std::int32_t GetSurfaceIndex(const Surface* surface) const;
  // Every layer, groups in order.
  std::vector<Layer*> GetAllLayers() const;
  Layer* FindLayerOfSurface(const Surface* surface) const;
  LayerGroup* FindLayerGroupOfLayer(const Layer* layer) const;
  int ContainsLayerGroup(const LayerGroup* group) const;
  int ContainsLayer(const Layer* layer) const;
  int ContainsSurface(const Surface* surface) const;
  // Every sub-layer that at least one surface shows, each once, in the
  // order of the image files and their sub-layers.
  std::vector<Sublayer*> GetUsedSublayers() const;
  // 1 when an enabled layer is a height-map layer, whatever the lenses.
  int HasHeightMapLayer() const;
  // The number of views of a generation: the largest surface count of an
  // enabled layer, a mirrored normal layer counting its surfaces twice.
  std::uint32_t GetMaxSurfaceCount() const;
  // How a layer of that surfaces type acts with the current lenses: 1 for a
  // height map with stereo lenses, 2 for replacing, else 0.
  std::int32_t GetEffectiveSurfacesType(LayerSurfacesType surfacesType) const;
  // The depth reference when depths are automatic, else null.
  Layer* GetDepthReferenceLayer() const;
  // Appends an observer (not owned, never removed); observers are told in
  // the order they were added.
  void AddCallback(ConvertInfoCallback* callback);
  const std::vector<ConvertInfoCallback*>& GetCallbacks() const { return Callbacks; }

  // ---- Structure edits (ConvertInfoRemove.cpp) -----------------------
  // Each takes the object out of the project through an undo element that
  // is applied at once and appended to the newest undo step whether or not
  // the GUI records (the caller opened the step of the user's action).
  // Removing the last layer of a group removes the group; removing the
  // last surface of a layer removes the layer. Objects not in the project
  // are left alone.
  void RemoveLayerGroup(LayerGroup* group);
  void RemoveLayer(Layer* layer);
  void RemoveSurface(Surface* surface);
  // Reverses the layer's surfaces in place; no notice, no undo.
  void ReverseSurfaceOrder(Layer* layer);
  // A height-map layer without exactly two surfaces, or a replacing layer
  // with one, becomes a normal layer; the change goes to the front of the
  // newest undo step whether or not the GUI records.
  void CheckSurfacesType(Layer* layer);

  // ---- Automatic depths (ConvertInfoDepths.cpp) ----------------------
  // Automatic depths run from -p for the first layer to +p for the last,
  // with p the pixels per lens, the reference layer at 0 and the others
  // interpolated on each side. Changes are put at the front of the newest
  // undo step while the GUI records.
  // After a project was read: the first layer at depth 0 becomes the
  // reference (automatic depths only). Not recorded.
  void FindDepthReferenceLayer();
  // The middle layer (count / 2) becomes the reference (automatic only).
  void ChooseMiddleDepthReference();
  // The layer becomes the reference; its depth is set by DistributeDepths.
  void SetDepthReferenceLayer(Layer* layer);
  // Interpolates the depths between the first layer, the reference and the
  // last layer (automatic only).
  void DistributeDepths();
  // Sets the first and last layers to -p and +p, the middle layer as the
  // reference at 0, then distributes (automatic only).
  void ResetAutoDepths();

  // ---- Variants of replacing layers (ConvertInfoTree.cpp) ------------
  // Collects the counters of the enabled replacing layers in list order,
  // each set to (0, its surface count); returns the number of variants
  // (the product of the counts, 1 without replacing layers).
  std::uint64_t InitReplaceCounters(std::vector<ReplaceStruct*>& counters);
  void ResetReplaceCounters(std::vector<ReplaceStruct*>& counters) const;
  // Steps to the next variant like an odometer whose first counter turns
  // fastest; the last counter wraps without a carry.
  void NextReplaceVariant(std::vector<ReplaceStruct*>& counters) const;

  // ---- Geometry (ConvertInfoGeometry.cpp) ----------------------------
  // Positions and sizes are fractions of the photo, or of the layer.
  // The part of the layer that every surface covers, measured with the
  // first surface's image size for all; a layer without surfaces (or whose
  // first surface shows no image) gives centre 0 and an infinite size.
  void GetLayerBounds(const Layer* layer, VlxVector3* centre, VlxVector3* size) const;
  // Bounds of the selected layers in a frame rotated by the frame angle
  // (a single layer's own rotation, or angle); returns size->x. outAngle
  // may be null.
  float GetSelectionBounds(std::span<Layer* const> selection, VlxVector3* centre, VlxVector3* size,
                           float* outAngle, float angle) const;
  // Size of the bounding box of a rectangle of `size` (fractions of a photo
  // of photoWidth x photoHeight mm) rotated by angle, in fractions.
  static void GetRotatedExtent(const VlxVector3& size, float photoWidth, float photoHeight, float angle,
                               VlxVector3* extent);
  // Places the layer as its image lies in its file, the whole file
  // covering the photo; recorded (front of the newest step) while the GUI
  // records. surface may be null.
  void FitLayerToPhoto(Layer* layer, Surface* surface);
  // Centres the surface in its layer at its image's own size. Not recorded.
  void ResetSurfacePlacement(Surface* surface, Layer* layer);
  // Makes the layer (surface null) or the surface show its image
  // undistorted, as a new undo step recorded whether or not the GUI
  // records. layer may be null when a surface is given. When a pixel size,
  // an image side or a scale involved is 0 there is no ratio to restore:
  // the scale stays as it was and nothing is recorded.
  void RestoreAspectRatio(Layer* layer, Surface* surface);
  // The height map of a height-map layer at (u, v) in 0..1: 1 and *value
  // set, or 0 (value kept) outside that range or without a height map.
  int SampleHeightMap(float u, float v, const Layer* layer, float* value) const;

  // ---- Output parameters (ConvertInfoOutput.cpp) ---------------------
  // Photo size by orientation: 140 x 90 mm landscape, 90 x 140 portrait,
  // 0 for any other HorizontalPhoto value.
  std::uint32_t GetPhotoWidthMm() const;
  std::uint32_t GetPhotoHeightMm() const;
  // 1 for lens print, anaglyph, the two pairs and the stereoscope.
  static int IsPrintableOutputType(std::uint32_t type);
  // The file-name slot of output type `type` (0 to 7; 0 for any other
  // value), and its save-flag index: -1 for the GIF and the perspectives,
  // which have none, and for any other value.
  static std::uint32_t GetOutputFileNameSlot(std::uint32_t type);
  static std::int32_t GetOutputSaveFlag(std::uint32_t type);
  // The file a generation of `type` writes to: the type's file name when
  // its save flag is set, and always for the GIF and the perspectives,
  // which make no temporary results; "" when the result is temporary (or
  // the GIF or perspectives have no name yet).
  const char* GetOutputTargetName(std::uint32_t type) const;
  // The fixed page of an output type, in pixels or in mm.
  std::uint32_t GetOutputWidth(std::uint32_t type, int inPixels) const;
  std::uint32_t GetOutputHeight(std::uint32_t type, int inPixels) const;
  // The value in mm (converted at 300 dpi when given in pixels), stored as
  // the custom page size when type is 5; returned in any case.
  std::int32_t SetCustomOutputWidth(std::uint32_t type, std::uint32_t value, int inPixels);
  std::int32_t SetCustomOutputHeight(std::uint32_t type, std::uint32_t value, int inPixels);
  float GetStereoscopeImageWidth() const { return StereoscopeImageWidth; }
  float GetStereoscopeImageHeight() const { return StereoscopeImageHeight; }
  float GetStereoscopeOffsetTop() const { return StereoscopeOffsetTop; }
  std::uint32_t GetStereoscopeCentersDistance() const { return StereoscopeCentersDistance; }
  void SetStereoscopeCentersDistance(std::uint32_t mm) { StereoscopeCentersDistance = mm; }
  void SetStereoscopeOffsetTop(float mm) { StereoscopeOffsetTop = mm; }
  // Store one side; with keepAspect and a positive value the other side
  // follows the photo's aspect ratio.
  void SetStereoscopeImageWidth(float mm, int keepAspect);
  void SetStereoscopeImageHeight(float mm, int keepAspect);
  // changed 0 or 1 (page or centres distance): the largest images of the
  // photo's aspect that fit, and their offset from the top; 2 (image size
  // typed): only the offset; other values: nothing.
  void UpdateStereoscopeLayout(int changed);
  // Changes the photo orientation (1 landscape, 0 portrait) and lays the
  // layers out again as the locks say. E_INVALIDARG (nothing changed) for
  // any other value.
  HRESULT SetHorizontalPhoto(std::int32_t orientation);
  // Rescales every layer from a photo of oldWidth x oldHeight mm to the
  // current photo as the locks say; not recorded. Returns 1.
  int RescaleToPhoto(float oldWidth, float oldHeight);
  // The layout follows the orientation without touching the layers.
  void SyncLayoutOrientation() { LayoutOrientation = static_cast<std::uint32_t>(HorizontalPhoto); }
  // (int)(Resolution / LenseSize) as f32.
  float GetPixelsPerLense() const;
  // Projects written before save flags existed (versions 0 to 11) get them
  // from the names: a flag is set where its target has a name.
  void UpgradeSaveFlags(std::uint32_t version);
  // The lens pitch in lenses per inch.
  double GetLenseSize() const { return LenseSize; }
  // Stores a lens pitch of kMinLenseSize to kMaxLenseSize lenses per inch;
  // anything else (not finite, out of range) gives E_INVALIDARG and keeps
  // the pitch, so that pixels per lens and automatic depths never divide
  // by zero. The callers that take the value from the user or a file show
  // the refusal.
  HRESULT SetLenseSize(double lensesPerInch);

  // ---- Image files (ConvertInfoLoadImages.cpp, ConvertInfoAddFiles.cpp,
  // ConvertInfoReloadImages.cpp) ---------------------------------------
  // Each shows the processing dialog while it works and every user-level
  // failure itself, through the host.
  //
  // Loads the files in order as image files of loadKind (1 every sub-layer
  // with its own bounds, 2 the merged image, 3 every sub-layer cut to the
  // union of all, 4 every sub-layer cut to the union of its PSD group).
  // Each file loaded whole goes to the front of the image list and is
  // appended to *loaded (may be null). Loading stops at the first file
  // that fails; that file adds nothing, the files before it stay. 1 when
  // every file was loaded, 0 otherwise or for a load kind outside 1..4.
  int LoadImages(const std::vector<ConvertDXFileToOpen>& files, std::vector<ImageFile*>* loaded,
                 std::int32_t loadKind, ImageLoadHost& host);
  // Loads the files and links their groups, layers and surfaces into the
  // project as the target says, as one undo step that removes them all
  // again, each new layer placed as its image lies in its file. 1 when
  // they were added (also for no files: nothing happens); 0 when loading
  // failed (nothing is linked in) or the target is not in the project.
  int AddFiles(const std::vector<ConvertDXFileToOpen>& files, const AddFilesTarget& target,
               std::int32_t loadKind, ImageLoadHost& host);
  // Reads again, matched by layer name, every sub-layer a surface shows
  // whose file changed on disk since it was loaded (all: every such file
  // that exists), looking for a missing file in the project's folder too.
  // New pixels replace the old only when read whole; a file that is gone,
  // unreadable or lacks the layer keeps its pixels and its file time, and
  // such files are listed in one message. Layers whose images changed size
  // are fitted to the photo again. Ends by clearing the undo history. 1
  // when the run finished (also after running out of memory), 0 when a
  // texture could not be made (the history is then kept).
  int ReloadImages(std::int32_t all, ImageLoadHost& host);
  // ---- Project files (ConvertInfoProject.cpp) ------------------------
  // Copies the parameters a project carries besides its tree (orientation,
  // page and stereoscope sizes, resolutions, lens values, set-up types,
  // locks, save flags, output names, page offsets, the cache counter).
  void CopyParametersFrom(const ConvertInfo& other);
  // Takes over the project of `loaded` (a model a project file was read
  // into): this model is cleared as Clear does (observers told), then gets
  // the loaded tree, image files, depth reference and parameters; `loaded`
  // is left empty. The observers, GUI and application stay.
  void AdoptProject(ConvertInfo& loaded);
  // Makes the image file of one surface stored in a project: one sub-layer
  // of width x height at (x, y) in a file of fileWidth x fileHeight
  // (versions before 9: the sub-layer is the whole file), its pixels
  // (pixelKind 1: 4 bytes, 2: 5 bytes a pixel) deciphered from the
  // containers of chunkSize plain bytes at dataOffset in `file`. The
  // sub-layer keeps dataOffset as its ProjectDataOffset, the fully
  // transparent test is run and, with a video manager, its texture made.
  // The image file goes to the front of the image list and is returned;
  // null with *result (optional) set when it cannot be made: E_INVALIDARG
  // for a size, kind or block the file cannot hold, E_FAIL for damaged
  // containers, E_OUTOFMEMORY, or the texture's failure. The cache name
  // starts with `tempFolder`; the textures are at most maxTextureWidth x
  // maxTextureHeight.
  ImageFile* CreateImageFromProject(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                                    std::uint32_t fileWidth, std::uint32_t fileHeight, const OvpSource& file,
                                    std::uint32_t chunkSize, std::uint64_t dataOffset, std::uint32_t version,
                                    std::int32_t pixelKind, const char* tempFolder, std::uint32_t maxTextureWidth,
                                    std::uint32_t maxTextureHeight, HRESULT* result = nullptr);

  // ---- Fields --------------------------------------------------------
  VlxBaseVideoManager* VideoManager;
  ConvertInfoGUI* Gui = nullptr;
  std::int32_t CacheFileCounter = 0;
  std::vector<ConvertInfoCallback*> Callbacks;
  ConvertInfoApplication* Application;
  std::uint32_t DepthSetupType = kDepthManual;
  std::int32_t LenseSetupType = kLenseSetupAuto;
  // Per target: where the printed copy lies on the page; each result list
  // refers to its entry.
  VlxVector3 PageOffsets[kTargetCount];
  std::uint32_t CustomOutputWidth = 123;  // mm, output type 5
  std::uint32_t CustomOutputHeight = 58;
  float StereoscopeImageWidth = 0.0f;  // mm, derived by the layout
  float StereoscopeOffsetTop = 0.0f;
  std::uint32_t StereoscopeCentersDistance = 60;
  float StereoscopeImageHeight = 0.0f;
  std::int32_t HorizontalPhoto = 1;      // 1 landscape, 0 portrait
  std::uint32_t LayoutOrientation = 1;   // orientation the layers are laid out for
  std::uint32_t Resolution = 720;        // dpi across the lenses
  std::uint32_t ResolutionAlong = 720;   // dpi along the lenses
  float ViewDistance = 30.0f;
  float ViewAngle = 0.0f;
  char LenseType[kNameSize] = {};
  // Indexed by save-flag and file-name slot (see the output type table in
  // ConvertInfoOutput.cpp).
  std::uint32_t SaveFlags[kSaveFlagCount] = {};
  char OutputFileNames[kTargetCount][kPathSize] = {};
  std::uint32_t LockWidth = 1;
  std::uint32_t LockHeight = 1;
  std::int32_t LenseOrientation = kLenseStereo;
  LayerGroup* LayerGroups;  // sentinel head
  ImageFile* ImageFiles;    // sentinel head
  Layer* DepthReferenceLayer = nullptr;  // not owned

 private:
  using ResultFileDeleter = void (*)(ResultFile*);
  void StoreResultFile(std::uint32_t type, ResultFile* list, ResultFileDeleter deleter);
  void FreeImageFiles();
  void ReleaseLayerGroups();

  // The undo history when the GUI records edits, else null.
  History* RecordingHistory() const;
  // The undo history whatever the GUI says (null without an application).
  History* GetHistory() const;
  // The GUI's value-restored callback for recorded values, or null.
  HistoryElementTemplateCB* GuiCallback() const;
  // Records a depth change of layer (front of the newest step while
  // recording) and stores it.
  void SetLayerDepth(Layer* layer, float depth, History* history);
  void SetReference(Layer* layer, History* history);

  double LenseSize = 70.0;  // lenses per inch, kMinLenseSize..kMaxLenseSize
  ResultFile* m_resultFiles[kTargetCount] = {};
  ResultFileDeleter m_resultDeleters[kTargetCount] = {};
};
