/*
 * Predicts the full paths a generation of one output type will write under a saved name, in the
 * order the run writes them. It steps the model's own replace counters through every variant,
 * recomputes the replacing layers' picture names for each, and asks MakeResultFileName for one
 * name per image of that variant. The counters are set up by InitReplaceCounters, advanced by
 * NextReplaceVariant and reset by ResetReplaceCounters, so the model is changed while this runs.
 */
#include "convert/ResultNameList.h"

#include "convert/NovarConvert.h"
#include "convert/NovarConvertJob.h"
#include "convert/ResultFileName.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"

std::vector<std::string> GetReplacingLayerNames(const ConvertInfo& model,
                                                const std::vector<ConvertInfo::ReplaceStruct*>& counters) {
  std::vector<std::string> names;
  const std::vector<ConvertInfo::Layer*> layers = model.GetAllLayers();
  for (const ConvertInfo::ReplaceStruct* counter : counters) {
    for (const ConvertInfo::Layer* layer : layers) {
      // A counter belongs to a single layer, matched by the address of its Replace member; the
      // break stops the search once that layer is found.
      if (&layer->Replace != counter) continue;
      const ConvertInfo::Surface* surface = layer->Surfaces->Next;
      // The current surface is the one counter->Index steps past the first; a list shorter than
      // the index yields null and adds no name.
      for (std::int32_t i = 0; surface && i < counter->Index; ++i) surface = surface->Next;
      if (surface && surface->Image) names.emplace_back(surface->Image->Name);
      break;
    }
  }
  return names;
}

std::vector<std::string> ListResultFileNames(ConvertInfo& model, std::uint32_t outputType,
                                             const std::string& savedName, bool addLayerNames) {
  std::vector<std::string> names;
  if (savedName.empty()) return names;
  // The pitch-test sheet is no generation: one file, under its name.
  if (outputType >= ConvertInfo::kPitchTest) return {savedName};
  std::vector<ConvertInfo::ReplaceStruct*> counters;
  const std::uint64_t variants = model.InitReplaceCounters(counters);
  // Zero variants, or more than the run accepts, gives an empty list.
  if (variants == 0 || variants > NovarConvert::kMaxVariants) return names;
  ResultFileNameRequest request;
  request.savedName = savedName;
  request.outputType = outputType;
  request.variantCount = static_cast<std::uint32_t>(variants);
  request.imageCount = NovarConvert::CountImagesPerVariant(&model, outputType);
  // Variant-major order: two variants of five images give ten names, variant 0's images 0 to 4
  // first.
  for (request.variantIndex = 0; request.variantIndex < request.variantCount; ++request.variantIndex) {
    // Recomputed each variant because NextReplaceVariant below changes which surface each counter
    // points at.
    request.layerNames = addLayerNames ? GetReplacingLayerNames(model, counters) : std::vector<std::string>();
    for (request.imageIndex = 0; request.imageIndex < request.imageCount; ++request.imageIndex) {
      ResultName name;
      MakeResultFileName(request, &name);
      names.push_back(std::move(name.Name));
    }
    model.NextReplaceVariant(counters);
  }
  model.ResetReplaceCounters(counters);
  return names;
}
