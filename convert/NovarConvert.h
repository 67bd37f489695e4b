// The conversion engine: it owns the effects and vertex formats with which
// a project is turned into output images, makes each job's render targets
// and system textures, lays a job out (FillArrays), and reports progress
// to its registered callbacks.
//
// Files: NovarConvert.cpp (object, effects, callbacks, device loss),
// NovarConvertResources.cpp (a job's textures and view quads, the limits
// checked before they are made), NovarConvertLayout.cpp (FillArrays and
// its fillers), NovarConvertGeometry.cpp (the layer geometry passes),
// NovarConvertTile.cpp (tile rendering, read-back, result preview, page
// borders), NovarConvertDraw.cpp (DrawQuad and ClearTarget),
// NovarConvertCache.cpp (scaled layer caches), NovarConvertRegion.cpp
// (surface windows and scaled regions), NovarConvertExtent.cpp (rotated
// extents and source upload), NovarConvertHeightMap.cpp (height-map meshes
// and caches), NovarConvertPrint.cpp (the print path).
//
// The application's instance is used on the main thread inside the render
// lock; a print task's instance on the print worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/NovarConvertJob.h"
#include "platform/win32/BaseTypes.h"

class ConvertInfo;
class NovarConvertApplication;
class NovarConvertCallback;
class NovarConvertGUI;
class NovarConvertPrepareRotatedCallback;
class NovarConvertPreviewImage;
class TextureCache;
class VlxVector3;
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

  // --- Tile rendering and read-back ---

  // The arguments of one DrawQuad besides the job, source and target.
  // Rectangles are x, y, width, height in pixels of the texture they refer
  // to.
  struct QuadDraw {
    float TextureRect[4] = {};   // source rectangle of quad 0
    float PositionRect[4] = {};  // target rectangle of quad 0
    std::uint32_t QuadCount = 1;  // quad k is moved k steps
    float Move[4] = {};  // source step, target step, view factor, 0
    std::uint32_t AddressMode = 3;  // sampler 0 in u and v: 3 clamp, 1 wrap
    const float* ClipPlane = nullptr;  // a, b, c, d in the target's clip space
    int Alpha = 0;  // blend with the target's contents
    int TransposeForHorizontalLenses = 0;
    int InvertOnLens = 0;  // mirror the views within a lens (horizontal lenses)
    int Eye = 0;  // 0 none, 1 left, 2 right anaglyph eye
    const VlxVector3* ClipQuad = nullptr;  // four corners in source coordinates
    int NoOpacityInDestination = 0;
    int NearestIfFullOpacity = 0;
    int AlwaysTranspose = 0;
  };

  // Composes one tile into the job's TileTarget: every item's views
  // interlaced across the tile's lenses and the page-border pattern (lens
  // print), or both anaglyph eyes merged (anaglyph). Returns 0 or the first
  // failure of PrepareSurfaceWindow other than E_INVALIDARG (a window off
  // the picture skips that view); a missing target after a device loss
  // returns 0x88760869.
  HRESULT RenderTile(NovarConvertJob* job, NovarConvertJob::Tile* tile);
  // Draws draw.QuadCount view quads of the job's ViewQuads from `source`
  // into `target` (with `depth` when given) through a technique of the
  // stereo effect chosen by the flags. Returns 0, or 0x88760869 when a
  // texture, the effect or the quads are missing.
  HRESULT DrawQuad(NovarConvertJob* job, IDirect3DTexture9* source, IDirect3DTexture9* target,
                   IDirect3DSurface9* depth, const QuadDraw& draw);
  // Copies the finished tile from TileTarget into the job's Pixels (3 bytes
  // R, G, B a pixel; only the part of the tile inside the output). 0, or
  // the failure of the read-back.
  HRESULT ReadBackTile(NovarConvertJob* job, NovarConvertJob::Tile* tile);
  // Builds the result image's preview from the job's Pixels, one tile cell
  // at a time. 0, or the failure of getting or filling the preview.
  HRESULT UpdateResultPreview(NovarConvertJob* job, NovarConvertJob::Tile* tile, NovarConvertPreviewImage* image);
  // The page-border textures (BorderTexture, BlackTexture) of a format with
  // margins; nothing otherwise. 0, or the failure of making them.
  HRESULT CreatePitchTestTexture(NovarConvertJob* job);
  // Makes `texture` the render target (with `depth` when given) and, with
  // non-zero flags, clears it (depth 1.0, stencil 0). 0 or the failure.
  HRESULT ClearTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, DWORD flags, D3DCOLOR colour);
  // The surface that view `view` of the item shows, or null.
  static ConvertInfo::Surface* SelectSurface(const NovarConvertJob::LayerItem* item, int view);
  // The window (left, top, right, bottom) of the surface's scaled picture
  // that view `view` of `views` shows in the tile.
  void GetViewWindow(const NovarConvertJob* job, const NovarConvertJob::Tile* tile,
                     const NovarConvertJob::LayerItem* item, const ConvertInfo::Surface* surface, int view, int views,
                     float window[4]) const;
  // Work-target pixels by which the drawn lenses start before the tile.
  static int GetLensShift(const NovarConvertJob* job, const NovarConvertJob::Tile* tile);
  // The layer rectangle in source coordinates of a tile window: four
  // corners into `corners`; 0 (no corners) for a height-map layer, else 1.
  int ComputeClipQuad(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                      const ConvertInfo::Surface* surface, const float window[4], VlxVector3 corners[4]) const;
  // Draws the page-border pattern into WorkTargetA on every side of the tile
  // that has a page edge. 0, or the failure of a draw.
  HRESULT DrawPageBorders(NovarConvertJob* job, NovarConvertJob::Tile* tile);

  // --- Scaled layer caches ---

  // Renders the single-picture and replacing items' surfaces, and every
  // view of the height-map items, once at output scale into in-memory
  // caches. 0, E_ABORT when a callback asked to stop, or the first failure.
  HRESULT PrepareScaledTexturesToCacheFiles(NovarConvertJob* job);
  // Renders one surface at output scale into a new cache named `name`.
  // 0 with *cache set, or a failure (E_FAIL after a message when memory or
  // disk ran out).
  HRESULT PrepareScaledSurface(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                               ConvertInfo::Surface* surface, const char* name,
                               std::unique_ptr<TextureCache>* cache);
  // Frees every surface's ScaledCache and every layer's ScaledCaches over
  // the whole model. Returns 0.
  HRESULT ReleaseCachedSurfaces();

  // --- Print rendering path ---

  // Sets the print job up from the maximum texture size, makes it the
  // current job and creates its targets and system textures. 0, or the
  // failure of making them.
  HRESULT BeginPrepareRotated();
  // Renders the source's output rectangle in sub-tiles and hands each to
  // source->PutTile. 0, or the first failure of the source or of
  // RenderScaledRegion (the source is told through OnAbort first).
  HRESULT PrepareRotated(NovarConvertPrepareRotatedCallback* source);
  // Releases the print job's textures and clears the current job.
  // Returns 0.
  HRESULT EndPrepareRotated();

  // --- Region rendering and height maps ---

  // Fills `target` with `window` (u0, v0, u1, v1 in pixels of the surface's
  // scaled picture), from the surface's ScaledCache when it has one, else by
  // rendering. 0 when part of the window lies on the picture, E_INVALIDARG
  // when none does (the target is cleared), or the failure of
  // RenderScaledRegion.
  HRESULT PrepareSurfaceWindow(NovarConvertJob* job, IDirect3DTexture9* target, NovarConvertJob::LayerItem* item,
                               ConvertInfo::Surface* surface, const float window[4], int view);
  // Renders `rect` (scaled-picture pixels, right and bottom exclusive) of
  // the surface, or of the print source's output, into `target` at its
  // origin. Exactly one of (item and surface) and `print` is given. 0,
  // E_FAIL after a message when the scale cannot be split into at most 128
  // pieces, 0x88760869 when a needed texture is missing, or a failure of
  // the stages below.
  HRESULT RenderScaledRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item, ConvertInfo::Surface* surface,
                             const RECT& rect, IDirect3DTexture9* target, int view,
                             NovarConvertPrepareRotatedCallback* print);
  // Renders `rect` of the surface's extent (the box around the rotated
  // picture) at source resolution into PreviewTarget, which *source is set
  // to. 0, 0x88760869, or a failure of the print source.
  HRESULT RenderExtentRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item, ConvertInfo::Surface* surface,
                             const RECT& rect, IDirect3DTexture9** source, int view,
                             NovarConvertPrepareRotatedCallback* print);
  // Puts the source pixels of `rect` at the origin of the texture returned
  // in *texture (StagingTexture, or HeightMapTarget for a height-map layer
  // without caches); an all-zero rectangle only names the texture. 0,
  // E_INVALIDARG when the rectangle lies outside the source, or a failure of
  // RenderHeightMapRegion.
  HRESULT UploadSourceRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item, ConvertInfo::Surface* surface,
                             const RECT& rect, IDirect3DTexture9** texture, int view,
                             NovarConvertPrepareRotatedCallback* print);
  // Draws `rect` (picture pixels) of a height-map item's picture for view
  // `view` as a mesh displaced by its heights into `target` with the depth
  // test on `depth`. `cacheIndex` (may be null) selects and advances the
  // job's mesh cache entry. 0, E_INVALIDARG when the rectangle has no cell,
  // or a drawing or buffer failure.
  HRESULT RenderHeightMapRegion(NovarConvertJob* job, NovarConvertJob::LayerItem* item, const RECT& rect,
                                IDirect3DTexture9* target, IDirect3DSurface9* depth, int view, int* cacheIndex);
  // Renders every view of a height-map item once into the layer's
  // ScaledCaches. 0, E_ABORT when a callback asked to stop, or an
  // allocation failure.
  HRESULT RescaleHeightMapSurfaceToCacheFiles(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                                              int itemIndex);

  std::uint32_t GetScaledMemoryCacheLimit() const { return m_scaledMemoryCacheLimit; }
  std::uint32_t GetPreparedHeightMapMemoryCacheLimit() const { return m_preparedHeightMapMemoryCacheLimit; }
  _VlxEffect* GetStereoEffect() const { return m_stereoEffect; }
  _VlxEffect* GetRotateEffect() const { return m_rotateEffect; }
  _VlxVertexDeclaration* GetQuadDeclaration() const { return m_quadDeclaration; }
  _VlxVertexDeclaration* GetRotateDeclaration() const { return m_rotateDeclaration; }
  _VlxVertexBuffer* GetRotateQuad() const { return m_rotateQuad; }

 private:
  // Shows a text by identifier (title "message_text_error").
  void ShowError(const char* text);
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
