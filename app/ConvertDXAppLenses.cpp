// The lens database applied to the project: a lens chosen by name, and a
// lens's pitch seen from the project's view distance.
#include <cstdio>
#include <cstdlib>

#include "app/ConvertDXApp.h"
#include "model/ConvertInfo.h"

void ConvertDXApp::SetLenseType(const char* name) {
  if (!m_model) return;
  if (!name) name = "";
  const LensesDatabase::DatabaseElement* lens = m_lensesDatabase ? m_lensesDatabase->Find(name) : nullptr;
  if (!lens) {
    m_model->LenseSetupType = ConvertInfo::kLenseSetupManual;
    std::snprintf(m_model->LenseType, sizeof m_model->LenseType, "%s", name);
    return;
  }
  std::snprintf(m_model->LenseType, sizeof m_model->LenseType, "%s", lens->Name);
  m_model->ViewDistance = static_cast<float>(std::atof(lens->ViewDistance));
  m_model->ViewAngle = static_cast<float>(std::atof(lens->Angle));
  m_model->LenseSetupType = ConvertInfo::kLenseSetupAuto;
}

double ConvertDXApp::GetLenseSizeForViewDistance(const LensesDatabase::DatabaseElement& lens,
                                                 float viewDistance) const {
  return LenseSizeForViewDistance(lens, viewDistance);
}
