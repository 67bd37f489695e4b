// Levels ("levl") and curves ("curv") settings.
#include <cstdlib>

#include "psd/PsdAdjustments.h"
#include "psd/PsdLayerSetting.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Each level record is five 16-bit values (input floor, input ceiling, output floor, output
// ceiling, gamma), so this size must match the five reads in ReadLevelRecord.
constexpr int64_t kLevelRecordBytes = 10;

// Does no bounds checks, so callers first reserve 10 bytes per record with PsdNeedBytes. Gamma is
// stored multiplied by 100: a stored 250 becomes 2.5f.
void ReadLevelRecord(PsdDocument* doc, PsdLevelRecord* r) {
  r->inputFloor = int16_t(PsdStreamReadU16(doc));
  r->inputCeiling = int16_t(PsdStreamReadU16(doc));
  r->outputFloor = int16_t(PsdStreamReadU16(doc));
  r->outputCeiling = int16_t(PsdStreamReadU16(doc));
  r->gamma = float(int16_t(PsdStreamReadU16(doc))) / 100.0f;
}

// Points of one curve, refused when they exceed the record's capacity.
int ReadCurvePoints(PsdDocument* doc, int64_t end, PsdCurve* curve) {
  // The 2-byte point count must itself fit before `end` before it is read.
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  uint16_t count = PsdStreamReadU16(doc);
  // Refusing here, before anything is stored, keeps the writes below at indices under
  // PsdCurveMaxPoints.
  if (count > PsdCurveMaxPoints) return PsdStatus::BadLength;
  // Each point takes 4 bytes, so 3 points need 12 bytes. The int64_t multiply cannot overflow for
  // any 16-bit count.
  if (int s = PsdNeedBytes(doc, end, int64_t(count) * 4)) return s;
  curve->pointCount = count;
  for (int j = 0; j < count; ++j) {
    // Within each pair the output comes before the input.
    curve->outputs[j] = PsdStreamReadU16(doc);
    curve->inputs[j] = PsdStreamReadU16(doc);
  }
  return PsdStatus::Ok;
}

}  // namespace

// The block holds a version word (2), PsdLevelRecordCount fixed records and, when more than 4
// bytes of the block remain, a "Lvls" extension with further records. If exactly 4 bytes remain,
// the extension is not read and the final length check fails.
int PsdReadLevels(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t start = PsdStreamPosition(doc);
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdLevels* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::Levels, PsdLayerKind::Levels, &r)) return s;
  // One check covers the version word and every base record, which is why ReadLevelRecord can read
  // without checks.
  if (int s = PsdNeedBytes(doc, end, 2 + PsdLevelRecordCount * kLevelRecordBytes)) return s;
  if (PsdStreamReadU16(doc) != 2) return PsdStatus::BadLevelsVersion;
  for (PsdLevelRecord& record : r->records) ReadLevelRecord(doc, &record);
  if (PsdStreamPosition(doc) - start < blockLength - 4) {
    // The extension header is 8 bytes: signature, version 3, then a total record count.
    if (int s = PsdNeedBytes(doc, end, 8)) return s;
    if (PsdStreamReadU32(doc) != PsdFourCc("Lvls")) return PsdStatus::BadLevelsExtraSignature;
    if (PsdStreamReadU16(doc) != 3) return PsdStatus::BadLevelsExtraVersion;
    uint16_t total = PsdStreamReadU16(doc);
    // The total includes the base records, so only the surplus is read. With total =
    // PsdLevelRecordCount + 3, three records (30 bytes) follow. A total at or below the base count
    // adds nothing.
    if (total > PsdLevelRecordCount) {
      uint16_t extra = uint16_t(total - PsdLevelRecordCount);
      if (int s = PsdNeedBytes(doc, end, extra * kLevelRecordBytes)) return s;
      // Owned by the levels setting and released in PsdFreeLevels.
      r->extra = static_cast<PsdLevelRecord*>(calloc(extra, sizeof(PsdLevelRecord)));
      if (!r->extra) return PsdStatus::OutOfMemory;
      r->extraCount = extra;
      for (int i = 0; i < extra; ++i) ReadLevelRecord(doc, &r->extra[i]);
    }
  }
  // Writers pad the block to a multiple of 4; more than that left over means
  // the layout was not understood.
  int64_t left = blockLength - (PsdStreamPosition(doc) - start);
  // A negative `left` means the reads ran past `blockLength`.
  if (left < 0 || left > 3) return PsdStatus::BadLevelsLength;
  // The layer is flagged only after the whole block has parsed.
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

// Layout: one ignored byte, version 1 or 4, a 32-bit channel mask, and one point list per set bit
// in ascending channel order. When more than 4 bytes of the block remain, a "Crv " copy follows,
// which is compared against the first copy.
int PsdReadCurves(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t start = PsdStreamPosition(doc);
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdCurves* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::Curves, PsdLayerKind::Curves, &r)) return s;
  if (int s = PsdNeedBytes(doc, end, 7)) return s;
  PsdStreamReadU8(doc);
  uint16_t version = PsdStreamReadU16(doc);
  if (version != 1 && version != 4) return PsdStatus::BadCurvesVersion;
  uint32_t mask = PsdStreamReadU32(doc);
  // For example, mask 0b101 gives two curves, for channels 0 and 2.
  int count = __builtin_popcount(mask);
  // Asks for at least one element, so a zero mask still gets a non-null array while curveCount
  // stays 0.
  r->curves = static_cast<PsdCurve*>(calloc(count ? count : 1, sizeof(PsdCurve)));
  if (!r->curves) return PsdStatus::OutOfMemory;
  r->curveCount = uint16_t(count);
  int index = 0;
  for (int channel = 0; channel < 32; ++channel) {
    if (!(mask & (1u << channel))) continue;
    PsdCurve* curve = &r->curves[index++];
    curve->channel = uint16_t(channel);
    if (int s = ReadCurvePoints(doc, end, curve)) return s;
  }
  if (PsdStreamPosition(doc) - start < blockLength - 4) {
    if (int s = PsdNeedBytes(doc, end, 10)) return s;
    if (PsdStreamReadU32(doc) != PsdFourCc("Crv ")) return PsdStatus::BadCurvesExtraSignature;
    if (PsdStreamReadU16(doc) != 4) return PsdStatus::BadCurvesExtraVersion;
    // The second copy must agree with the first; when it does not, the
    // settings are kept unconfirmed (no adjustment flag).
    if (PsdStreamReadU32(doc) != uint32_t(count)) return PsdStatus::Ok;
    for (int i = 0; i < count; ++i) {
      PsdCurve* curve = &r->curves[i];
      if (int s = PsdNeedBytes(doc, end, 4)) return s;
      uint16_t channel = PsdStreamReadU16(doc);
      uint16_t points = PsdStreamReadU16(doc);
      // A mismatch in point count returns Ok without setting adjustmentValid, keeping what the
      // first copy read.
      if (points != curve->pointCount) return PsdStatus::Ok;
      if (int s = PsdNeedBytes(doc, end, int64_t(points) * 4)) return s;
      for (int j = 0; j < points; ++j) {
        uint16_t output = PsdStreamReadU16(doc);
        uint16_t input = PsdStreamReadU16(doc);
        if (output != curve->outputs[j] || input != curve->inputs[j]) return PsdStatus::Ok;
      }
      // Curves are matched by position, and a curve's channel is replaced by the copy's only after
      // all of its points agreed.
      curve->channel = channel;
    }
  }
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

// Accepts null. Releases the extension records before the setting that points to them.
void PsdFreeLevels(PsdLevels* r) {
  if (!r) return;
  free(r->extra);
  free(r);
}

// Accepts null. Releases the curve array before its owner.
void PsdFreeCurves(PsdCurves* r) {
  if (!r) return;
  free(r->curves);
  free(r);
}
