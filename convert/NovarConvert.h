// The conversion engine: it owns the effects and vertex formats with which
// a project is turned into output images, makes each job's render targets
// and system textures, lays a job out (FillArrays), and reports progress
// to its registered callbacks.
//
// Files: NovarConvert.cpp (object, effects, callbacks, device loss),
// NovarConvertResources.cpp (a job's textures and view quads, the limits
// checked before they are made), NovarConvertLayout.cpp (FillArrays and
// its fillers), NovarConvertGeometry.cpp (the layer geometry passes).
//
// The application's instance is used on the main thread inside the render
// lock; a print task's instance on the print worker thread.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/NovarConvertJob.h"
#include "platform/win32/BaseTypes.h"

class ConvertInfo;
class NovarConvertApplication;
class NovarConvertCallback;
class NovarConvertGUI;
class VlxBaseVideoManager;
class _VlxEffect;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

class NovarConvert {
 public:
  // Bytes of one view quad (six vertices of three floats) and of the
  // rotate quad (four vertices of five floats).
  static constexpr std::uint32_t kViewQuadBytes = 72;
  static constexpr std::uint32_t kRotateQuadBytes = 80;
  // The lens pitches a job accepts, lenses per inch.
  static constexpr float kMinLenseSize = 5.0f;
  static constexpr float kMaxLenseSize = 150.0f;

  // Empty callback list, nothing loaded, no current job, both cache limits
  // 500 MiB, the model taken from the application. Neither pointer is
  // owned.
  NovarConvert(VlxBaseVideoManager* videoManager, NovarConvertApplication* application);
  // Release; the callbacks themselves are not deleted.
  ~NovarConvert();
  NovarConvert(const NovarConvert&) = delete;
  NovarConvert& operator=(const NovarConvert&) = delete;

  // Loads "Effects/Rotate.fx", makes the rotate quad and its declaration,
  // loads "Effects/NovarStereo.fx", makes the quad declaration and reads
  // the cache limits ([Setup] ScaledMemoryCacheLimit and
  // PreparedHeightMapMemoryCacheLimit, 500 when missing). Returns 0, or
  // the first failure of creating, locking or filling a buffer or a
  // declaration (what was made stays until Release). An effect that cannot
  // be loaded leaves its pointer null without failing: IsReady tells.
  HRESULT Init();
  // Releases and clears the rotate effect, the rotate declaration, the
  // rotate quad, the stereo effect and the quad declaration. Returns 0.
  HRESULT Release();
  // 1 when both effects, both declarations and the rotate quad exist: the
  // engine may draw. A generation or print rescale is refused otherwise.
  int IsReady() const;

  // Appends a progress receiver (not owned, never removed).
  void AddCallback(NovarConvertCallback* callback);
  // OnConvertProgress of every callback, in registration order.
  void NotifyProgress(float fraction);
  // The first non-zero IsGenerationAborted answer, 0 when all answer 0 or
  // none is registered.
  int IsAborted();

  // Effects lose their device state; the current job's default-pool
  // targets are released. Returns 0.
  HRESULT OnLostDevice();
  // Effects reset; the current job's targets are made again (nothing
  // between runs). Returns 0 or the failure of making the targets.
  HRESULT OnResetDevice();

  // The job being rendered, or null. The engine does not own it.
  NovarConvertJob* GetCurrentJob() const { return m_currentJob; }
  void SetCurrentJob(NovarConvertJob* job) { m_currentJob = job; }
  NovarConvertJob* GetPrintJob() { return &m_printJob; }

  // Refuses, before any resource is made, a job the engine cannot draw:
  // a lens pitch that is not finite or lies outside 5..150 lenses per inch,
  // or a tile whose lens count exceeds the format's view quads (0x80004005
  // after a message in both cases; a job without tiles or format passes).
  HRESULT CheckJobLimits(const NovarConvertJob* job);
  // The pitch part alone: 0, or 0x80004005 after a message.
  HRESULT CheckLenseSize(float lensesPerInch);

  // The current job's default-pool targets: TileTarget, TransposedTargetA
  // and B, SourceTarget, PreviewTarget always; WorkTargetA and B except for
  // the print job; HeightMapTarget and HeightMapDepth when the model has an
  // enabled height-map layer (not for the print job); PrintTarget only for
  // the print job. 0 with no current job. A failed creation releases every
  // target made and returns its code.
  HRESULT CreateProcessingVideoData();
  // Releases the current job's default-pool targets. Returns 0.
  HRESULT ReleaseProcessingVideoData();
  // The current job's ReadBackTexture (system memory), StagingTexture
  // (managed) and ViewQuads (ViewQuadCount quads). E_FAIL with no current
  // job; a failed creation, lock or fill releases what this call made and
  // returns its code.
  HRESULT CreateSystemTextures();
  // Releases ViewQuads, StagingTexture and ReadBackTexture. Returns 0.
  HRESULT ReleaseSystemTextures();

  // Lays the job out: format, items, tile grid, tile edges, and the
  // geometry written back into the model's layers, surfaces and
  // sub-layers. The caller supplies the format (zero-filled but for
  // ICM_mode and AntialiasingEnable), the 9 zeroed items, the tiles (54 for
  // a lens print, 1 for an anaglyph) and the progress indicator (may be
  // null). Returns 0, or 0x80004005 after a message: an output type other
  // than lens print and anaglyph, a lens pitch outside 5..150 or too many
  // lenses a tile for the view quads, an output of 2 GiB or more not going
  // to a ".psb" file, more than 9 enabled layers, a normal layer with more
  // surfaces than twice the pixels per lens, a height-map layer with a
  // negative height.
  HRESULT FillArrays(NovarConvertJob* job);

  // One whole generation of the output type chosen in the generation
  // panel: every variant of the replacing layers rendered tile by tile and
  // written under private staging names; only when every image is complete
  // are the files renamed into place, the type's result list replaced (each
  // image fitted to the current printer, its page offset recorded as one
  // undo step) and the type put back in the print list. Returns 0 after a
  // complete run, after an abort (nothing of the run is kept) and when a
  // queued print job still prints one of the names (after a message);
  // otherwise the first failure: the layout's, a target's, a cache's
  // (E_ABORT when stopped while the caches are made), a tile's, or the
  // writer's (after "message_error_cannot_create_file"). A failed or
  // aborted run leaves the earlier results, their list and the page offset
  // as they were.
  HRESULT ProcessNewVariant();
  // The name of image `imageIndex` of variant `variantIndex`: the
  // project's saved name of the output type, or a temporary one in the
  // application's temporary folder unique to the process and run
  // `runNumber`, with the variant and image numbers and, with the
  // preference set and counters given, the replacing layers' current
  // sub-layer names. E_FAIL when a temporary name is needed and the
  // application has no temporary folder.
  HRESULT MakeResultFileName(const std::vector<ConvertInfo::ReplaceStruct*>* counters, std::uint32_t variantIndex,
                             std::uint32_t variantCount, std::uint32_t imageIndex, std::uint32_t imageCount,
                             std::uint32_t runNumber, ResultName* out);

  // The fillers of FillArrays (return 0; they cannot fail).
  static HRESULT FillOutputFormat(NovarConvertJob::OutputFormat* format);
  static HRESULT FillLayerSlots(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                std::uint32_t pixelsPerLensRounded, NovarConvertJob::LayerItem* items);
  static HRESULT FillTileOrigins(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                 float pixelsPerLens, NovarConvertJob::Tile* tiles);
  static HRESULT FillHeightMapScale(const NovarConvertJob::OutputFormat* format, const ConvertInfo* model,
                                    NovarConvertJob::LayerItem* item);
  static HRESULT FillSurfaceScales(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                   std::uint32_t printableWidth, std::uint32_t printableHeight, float pixelsPerLens,
                                   NovarConvertJob::LayerItem* items);
  static HRESULT FillTileEdges(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                               NovarConvertJob::Tile* tiles);
  // The layer geometry pass over the job's items (surface work bounds and
  // scales, sub-layer work transforms and extents), and the height-map
  // margin pass.
  static void FillLayerGeometry(const ConvertInfo* model, NovarConvertJob::LayerItem* items);
  static void FillHeightMapMargins(NovarConvertJob::LayerItem* items);

  std::uint32_t GetScaledMemoryCacheLimit() const { return m_scaledMemoryCacheLimit; }
  std::uint32_t GetPreparedHeightMapMemoryCacheLimit() const { return m_preparedHeightMapMemoryCacheLimit; }
  _VlxEffect* GetStereoEffect() const { return m_stereoEffect; }
  _VlxEffect* GetRotateEffect() const { return m_rotateEffect; }
  _VlxVertexDeclaration* GetQuadDeclaration() const { return m_quadDeclaration; }
  _VlxVertexDeclaration* GetRotateDeclaration() const { return m_rotateDeclaration; }
  _VlxVertexBuffer* GetRotateQuad() const { return m_rotateQuad; }

 private:
  struct RunState;
  // Shows a text by identifier (title "message_text_error").
  void ShowError(const char* text);
  // Shows `identifier` formatted with a name and a code.
  void ShowErrorWithName(const char* identifier, const char* name, HRESULT code);
  // The run's height-map cache images and vertex declaration, when the
  // model has an enabled height-map layer. 0 or the failure.
  HRESULT PrepareHeightMapCaches(NovarConvertJob* job);
  HRESULT CheckOutputType(std::uint32_t outputType);
  HRESULT CollectItems(NovarConvertJob* job);
  void Progress(NovarConvertJob* job, float done);

  VlxBaseVideoManager* m_videoManager;
  NovarConvertApplication* m_application;
  ConvertInfo* m_model;
  _VlxEffect* m_stereoEffect = nullptr;
  _VlxVertexDeclaration* m_quadDeclaration = nullptr;
  _VlxEffect* m_rotateEffect = nullptr;
  _VlxVertexDeclaration* m_rotateDeclaration = nullptr;
  _VlxVertexBuffer* m_rotateQuad = nullptr;
  std::vector<NovarConvertCallback*> m_callbacks;
  std::uint32_t m_scaledMemoryCacheLimit = 500;
  std::uint32_t m_preparedHeightMapMemoryCacheLimit = 500;
  NovarConvertJob* m_currentJob = nullptr;
  NovarConvertJob::OutputFormat m_printFormat = {};
  NovarConvertJob m_printJob;
};
