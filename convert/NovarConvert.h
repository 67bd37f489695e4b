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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/NovarConvertJob.h"
#include "convert/WindowBounds.h"
#include "platform/win32/BaseTypes.h"

class ConvertInfo;
class NovarConvertApplication;
class NovarConvertCallback;
class NovarConvertGUI;
class ResultStaging;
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
  // The most variants of the replacing layers a run generates; more are
  // refused before anything is written.
  static constexpr std::uint64_t kMaxVariants = 9999;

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
  // Width of WorkTargetA and B and height of the transposed targets: the
  // format's WorkSize, or more where a tile's lenses at the interlace
  // resolution need it.
  static std::uint32_t GetWorkTargetSize(const NovarConvertJob* job);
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
  // null). Returns 0, or 0x80004005 after a message: an output type above
  // 6, a picture type's page that cannot be laid out (FillPictureFormat),
  // a lens pitch outside 5..150 or too many lenses a tile for the view
  // quads, an output of 2 GiB or more not going
  // to a ".psb" file, more than 9 enabled layers, a normal layer with more
  // surfaces than twice the pixels per lens, a height-map layer with a
  // negative height.
  HRESULT FillArrays(NovarConvertJob* job);
  // The tiles of a job of the format: 54 for a lens print, 1 for an
  // anaglyph, none for the picture output types.
  static std::uint32_t GetTileCount(const NovarConvertJob::OutputFormat* format);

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

  // The format of a picture output type (2 to 6) from its page layout
  // (OutputLayouts.h): the page, the picture size as the printable area,
  // one pixel a "lens", RGB, one image a variant. 0, or 0x80004005 after
  // the layout's message when the page cannot be laid out.
  HRESULT FillPictureFormat(NovarConvertJob::OutputFormat* format);
  // ceil(720 / lensesPerInch): the lens print's rounded pixels per lens,
  // which counts the views of single-picture items; 0 for a pitch that is
  // not positive.
  static std::uint32_t GetLensPrintPixelsPerLensRounded(float lensesPerInch);
  // The images each variant of `outputType` makes for the project as it
  // stands: the perspectives' view count (the most views of an enabled
  // layer's item, at least 1), 1 for every other type.
  static std::uint32_t CountImagesPerVariant(const ConvertInfo* model, std::uint32_t outputType);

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
    // Clear the target to transparent black first, in the same pass over
    // it: one render-target switch instead of two.
    int ClearFirst = 0;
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
  // Copies the finished tile from TileTarget into the job's Pixels, only
  // the part of the tile inside the output: R, G, B (3 bytes a pixel) in
  // RGB; in CMYK (ColorMode 2, 4 bytes a pixel) C, M, Y from the CMY pass
  // (PassKind 4) and K from the K pass (PassKind 5). 0, or the failure of
  // the read-back.
  HRESULT ReadBackTile(NovarConvertJob* job, NovarConvertJob::Tile* tile);
  // Builds the result image's preview from the job's Pixels, one tile cell
  // at a time. 0, or the failure of getting or filling the preview.
  HRESULT UpdateResultPreview(NovarConvertJob* job, NovarConvertJob::Tile* tile, NovarConvertPreviewImage* image);
  // The page-border textures (BorderTexture, BlackTexture) of a format with
  // margins; nothing otherwise. 0, or the failure of making them.
  HRESULT CreatePitchTestTexture(NovarConvertJob* job);
  // Makes `texture` the render target (with `depth` when given) and, with
  // non-zero flags, clears it (depth 1.0, stencil 0). 0 or the failure.
  // A clear to another colour than transparent black takes the texture off
  // the current job's DrawnAreas.
  HRESULT ClearTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, DWORD flags, D3DCOLOR colour);
  // The surface that view `view` of the item shows, or null. Views of a
  // kind-1 item run from the last surface in a lens print, from the first
  // in an anaglyph; without a job the lens-print order is taken.
  static ConvertInfo::Surface* SelectSurface(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                                             int view);
  static ConvertInfo::Surface* SelectSurface(const NovarConvertJob::LayerItem* item, int view) {
    return SelectSurface(nullptr, item, view);
  }
  // The window (left, top, right, bottom) of the surface's scaled picture
  // that view `view` of `views` shows in the tile.
  void GetViewWindow(const NovarConvertJob* job, const NovarConvertJob::Tile* tile,
                     const NovarConvertJob::LayerItem* item, const ConvertInfo::Surface* surface, int view, int views,
                     float window[4]) const;
  // The windows of the surface that the job's tiles show in every view of
  // the item, as RenderTile asks for them, joined.
  WindowBounds GetTileWindowsBounds(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                                    const ConvertInfo::Surface* surface) const;
  // Work-target pixels by which the item's drawn lenses start before the
  // tile (0 outside a lens print).
  static int GetLensShift(const NovarConvertJob* job, const NovarConvertJob::Tile* tile,
                          const NovarConvertJob::LayerItem* item);
  // The layer rectangle in source coordinates of a tile window: four
  // corners into `corners`; 0 (no corners) for a height-map layer, else 1.
  int ComputeClipQuad(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                      const ConvertInfo::Surface* surface, const float window[4], VlxVector3 corners[4]) const;
  // Draws the page-border pattern into WorkTargetA on every side of the tile
  // that has a page edge. 0, or the failure of a draw.
  HRESULT DrawPageBorders(NovarConvertJob* job, NovarConvertJob::Tile* tile);

  // --- Whole views of the picture output types (NovarConvertViews.cpp) ---

  // Draws project view `view` of `viewCount` over the 512 x 512 part of the
  // job's picture whose top-left pixel is (x0, y0) into TileTarget: each
  // item's own view (GetLayerView) composited in item order over
  // transparent black. 0, or the first failure of PrepareSurfaceWindow
  // other than E_INVALIDARG (a window off the picture skips the item) or of
  // a draw.
  HRESULT RenderPictureTile(NovarConvertJob* job, std::int32_t x0, std::int32_t y0, std::uint32_t view,
                            std::uint32_t viewCount);
  // Copies the part of TileTarget that lies inside a width x height picture
  // at (x0, y0) into that picture's rows of 3 bytes (R, G, B), `pitch`
  // bytes apart. 0, or the failure of the read-back.
  HRESULT ReadBackPictureTile(NovarConvertJob* job, std::int32_t x0, std::int32_t y0, std::uint32_t width,
                              std::uint32_t height, std::uint8_t* rgb, std::size_t pitch);
  // Composes image `image` of a pair, card or perspectives job (the view
  // for the perspectives) into the job's Pixels, rows of OutputWidth x 3
  // bytes. 0, or the failure of a view or of the layout.
  HRESULT RenderPicturePage(NovarConvertJob* job, std::uint32_t image);
  // Writes a GIF job's wiggle to `path` (under a staging name when
  // `staging` is given). 0, or the first failure.
  HRESULT WritePictureGif(NovarConvertJob* job, const char* path, ResultStaging* staging);

  // --- Scaled layer caches ---

  // Renders the single-picture and replacing items' surfaces, and every
  // view of the height-map items, once at output scale into in-memory
  // caches. 0, E_ABORT when a callback asked to stop, or the first failure.
  HRESULT PrepareScaledTexturesToCacheFiles(NovarConvertJob* job);
  // The part of the surface's scaled picture (pixels, right and bottom
  // exclusive) that the job's tiles show in any view: the whole pixels of
  // their windows that lie on the picture. Empty (right <= left) when none
  // does. A layer enlarged far past the page shows only a little of itself.
  RECT GetScaledCacheRegion(const NovarConvertJob* job, const NovarConvertJob::LayerItem* item,
                            const ConvertInfo::Surface* surface) const;
  // Renders `region` of the surface at output scale (scaled-picture
  // pixels) into a new cache named `name`, whose pixel (0, 0) is the
  // region's top-left pixel. 0 with *cache set, or a failure (E_FAIL after
  // a message when memory or disk ran out).
  HRESULT PrepareScaledSurface(NovarConvertJob* job, NovarConvertJob::LayerItem* item,
                               ConvertInfo::Surface* surface, const RECT& region, const char* name,
                               std::unique_ptr<TextureCache>* cache);
  // Frees every surface's ScaledCache and every layer's ScaledCaches over
  // the whole model. Returns 0.
  HRESULT ReleaseCachedSurfaces();

  // The height-map margin of a layer: ceil(WorkShiftX) + 3 for a height-map
  // layer, 0 for any other.
  static int GetHeightMapMargin(const ConvertInfo::Layer* layer);
  // Floats of the vertex array that one mesh cell of cellWidth x
  // cellHeight pixels needs at most.
  static std::size_t GetHeightMapVertexFloats(int cellWidth, int cellHeight);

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
  struct RunState;
  // Shows a text by identifier (title "message_text_error").
  void ShowError(const char* text);
  // Shows `identifier` formatted with a name and a code.
  void ShowErrorWithName(const char* identifier, const char* name, HRESULT code);
  // The run's height-map cache images and vertex declaration, when the
  // model has an enabled height-map layer. 0 or the failure.
  HRESULT PrepareHeightMapCaches(NovarConvertJob* job);
  // The CMYK form of ReadBackTile: the tile of the current pass (PassKind
  // 4: C, M, Y; 5: K) into the job's 4-byte pixels. 0 or the failure.
  HRESULT ReadBackCmykPass(NovarConvertJob* job, const NovarConvertJob::Tile* tile);
  // 0 for an output type the engine lays out (0 to 6; not 3 to 5 with the
  // vario lens orientation); otherwise shows
  // "message_error_output_type_not_supported" and returns E_FAIL.
  HRESULT CheckOutputType(std::uint32_t outputType);
  HRESULT CollectItems(NovarConvertJob* job);
  void Progress(NovarConvertJob* job, float done);
  // The depth-map effect and the height-map vertex declaration, made on
  // first use. 0, or the failure.
  HRESULT EnsureHeightMapResources(NovarConvertJob* job);
  // "<temporary folder>/p<pid>_cl<item>_l<index>": the name of a cache
  // image, shown in messages only.
  std::string CacheName(int itemIndex, int index) const;
  // Clears `target`, already the render target of size w x h, to
  // transparent black where the job's DrawnAreas say it may hold anything
  // else (everywhere when they do not list it), and lists it as wholly
  // clear. Clearing only the drawn part keeps the software rasteriser from
  // filling whole targets for every small pass.
  void ClearDrawnArea(NovarConvertJob* job, IDirect3DTexture9* target, std::uint32_t w, std::uint32_t h);
  // Adds the pixels (left, top, right, bottom) that a draw into `target`
  // may have touched to its listed box; without `box`, the target is taken
  // off the list (it may hold anything anywhere).
  static void RecordDrawnArea(NovarConvertJob* job, IDirect3DTexture9* target, const RECT* box);

  VlxBaseVideoManager* m_videoManager;
  NovarConvertApplication* m_application;
  ConvertInfo* m_model;
  _VlxEffect* m_stereoEffect = nullptr;
  _VlxVertexDeclaration* m_quadDeclaration = nullptr;
  _VlxEffect* m_rotateEffect = nullptr;
  _VlxVertexDeclaration* m_rotateDeclaration = nullptr;
  _VlxVertexBuffer* m_rotateQuad = nullptr;
  _VlxEffect* m_depthMapEffect = nullptr;  // loaded on the first height-map draw
  std::vector<NovarConvertCallback*> m_callbacks;
  std::uint32_t m_scaledMemoryCacheLimit = 500;
  std::uint32_t m_preparedHeightMapMemoryCacheLimit = 500;
  NovarConvertJob* m_currentJob = nullptr;
  NovarConvertJob::OutputFormat m_printFormat = {};
  NovarConvertJob m_printJob;
};
