#pragma once
// Status codes of the PSD reader. 0 is success; every failure is negative.
// Functions of the reader answer these as a plain int so that the codes can
// travel through callbacks and C-style tables unchanged.

namespace PsdStatus {
enum : int {
  Ok = 0,
  NullDocument = -1,
  OpenFailed = -2,
  InvalidState = -3,
  OutOfMemory = -4,
  UnexpectedEnd = -5,
  NotSupported = -6,
  HeaderError = -10,
  ColorModeDataError = -11,
  ImageResourcesError = -12,
  LayerAndMaskError = -13,
  ImageDataError = -14,
  UnknownColorSpace = -15,
  BadDepth = -18,
  BadColorMode = -19,
  UnknownCompression = -20,
  // Renderer codes; the loading path never answers them.
  NullLayer = -21,
  NotAdjustmentLayer = -22,
  NoSuchEffect = -23,
  NullBitmap = -50,
  BitmapSizeMismatch = -51,
  NullMask = -52,
  BadPercent = -53,
  BadBlendingRanges = -56,
  EmptyRect = -100,
  InflateError = -101,
  BadFileSignature = -200,
  BadFileVersion = -201,
  BadResourceSignature = -400,
  BadBlendSignature = -500,
  BadLevelsVersion = -503,
  BadLevelsExtraSignature = -505,
  BadLevelsLength = -506,
  BadLevelsExtraVersion = -507,
  BadCurvesVersion = -508,
  BadCurvesExtraSignature = -509,
  BadCurvesExtraVersion = -510,
  BadHueSaturation = -511,
  BadSelectiveColor = -512,
  BadChannelMixer = -513,
  BadPhotoFilter = -514,
  BadGradientMap = -515,
  BadEffectsVersion = -516,
  BadEffectSignature = -517,
  UnknownEffect = -518,
  BadCommonStateVersion = -519,
  BadShadowVersion = -520,
  BadOuterGlowVersion = -521,
  BadInnerGlowVersion = -522,
  BadBevelVersion = -523,
  BadSolidFillVersion = -524,
  BadSolidColor = -525,
  BadGradientFill = -526,
  BadAdditionalInfoSignature = -528,
  BadSectionDividerSignature = -529,
  BadPatternFill = -530,
  BadPattern = -531,
  // A layer carries more kept additional-information records than its
  // list holds.
  TooManyLayerInfos = -532,
  // A count, length or offset in the file points past the end of its block
  // or of the file.
  BadLength = -533,
  // A buffer provider's answer cannot hold what the reader must write, or a
  // layer's size no longer matches the record its buffer was sized for.
  BadBufferSize = -534,
  // A descriptor holds an item of a type whose size is unknown, or nests
  // deeper than the reader follows.
  BadDescriptor = -535,
};
}  // namespace PsdStatus
