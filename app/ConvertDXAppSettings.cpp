// The settings the application keeps in "Orvalen.ini": read at start-up,
// written at shut-down, when the preferences are applied and after every
// change of the window.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "app/AppFolders.h"
#include "app/ConvertDXApp.h"
#include "framework/VlxCrashDump.h"
#include "framework/VlxSettingsFile.h"
#include "framework/VlxUpdateManager.h"
#include "model/ConvertInfo.h"
#include "model/ValueRanges.h"
#include "ui/AppGUI.h"

namespace {

std::string PrinterDataPath() {
  char folder[kAppPathSize];
  GetAppDataFolder(folder);
  return std::string(folder) + "/Printers.dat";
}

}  // namespace

// Integers and floats are read through range-checked helpers, while `LenseSize` goes through
// `SetLenseSize`. Model keys are skipped when there is no model, and the result is always 1.
// `HorizontalPhoto` is read before `UpdateStereoscopeLayout(1)` so the layout follows the
// orientation. `SyncLayoutOrientation` runs only after every parameter and the lens database are
// read.
int ConvertDXApp::LoadParameters() {
  // Every value is checked against its range: anything else, like a
  // missing key, leaves the default.
  const char* ini = m_settingsFile;
  ConvertInfo* model = m_model;
  if (model) IniReadIntInRange(ini, "Parameters", "HorizontalPhoto", &model->HorizontalPhoto, 0, 1);
  // The images folder is loaded even when there is no model.
  m_imagesFolder.Load();
  if (model) model->UpdateStereoscopeLayout(1);
  if (model) {
    // The model refuses a pitch no lens sheet has; the default then stays.
    double lenseSize = model->GetLenseSize();
    if (IniReadDouble(ini, "Parameters", "LenseSize", &lenseSize)) model->SetLenseSize(lenseSize);
    IniReadIntInRange(ini, "Parameters", "LenseOrientation", &model->LenseOrientation, ConvertInfo::kLenseVario,
                      ConvertInfo::kLenseStereo);
    // `DepthSetupType` is unsigned, so it is read through an int and stored only when the read
    // succeeded within 0..1.
    int depthSetupType = static_cast<int>(model->DepthSetupType);
    if (IniReadIntInRange(ini, "Parameters", "DepthSetupType", &depthSetupType, 0, 1))
      model->DepthSetupType = static_cast<std::uint32_t>(depthSetupType);
    IniReadIntInRange(ini, "Parameters", "LenseSetupType", &model->LenseSetupType, 0, 1);
    char lenseType[VLX_INI_VALUE_SIZE];
    if (IniReadString(ini, "Parameters", "LenseType", lenseType))
      std::snprintf(model->LenseType, sizeof model->LenseType, "%s", lenseType);
    using namespace value_ranges;
    // These are the same `value_ranges` limits that project values are held to.
    IniReadFloatInRange(ini, "Parameters", "ViewDistance", &model->ViewDistance, kViewDistance.low,
                        kViewDistance.high);
    IniReadFloatInRange(ini, "Parameters", "ViewAngle", &model->ViewAngle, kViewAngle.low, kViewAngle.high);
  }
  IniReadIntInRange(ini, "LoadDialog", "LayersAsSurfaces", &m_layersAsSurfaces, 0, 1);
  IniReadIntInRange(ini, "LoadDialog", "LayersInGroupAsSurfaces", &m_layersInGroupAsSurfaces, 0, 1);

  // The printer list and its data file are loaded before a printer is chosen. A saved name that is
  // no longer known falls back to the system default. With no saved name and no default, the first
  // printer (index 0) is taken.
  m_printer.LoadSettings(ini, "Printer", PrinterDataPath().c_str());
  char name[VLX_INI_VALUE_SIZE];
  if (IniReadString(ini, "Printer", "Default", name)) {
    if (!m_printer.SelectPrinterByName(name)) m_printer.SelectDefaultPrinter();
  } else if (!m_printer.SelectDefaultPrinter()) {
    m_printer.SelectPrinter(0);
  }
  if (m_lensesDatabase) m_lensesDatabase->Load();
  if (model) model->SyncLayoutOrientation();

  // Each pair binds a key to its member, and every flag is accepted only as 0 or 1.
  for (auto [key, flag] : {std::pair{"FloatingMenu", &m_floatingMenu},
                           {"ShowTransparentBackground", &m_showTransparentBackground},
                           {"InvertShiftWhenScale", &m_invertShiftWhenScale},
                           {"AddLayerNamesToReplacingFiles", &m_addLayerNamesToReplacingFiles},
                           {"SetCanvasByFirstFile", &m_setCanvasByFirstFile},
                           {"AntialiasingEnable", &m_antialiasingEnable},
                           {"UseSeparateDPI", &m_useSeparateDPI}})
    IniReadIntInRange(ini, "Preferences", key, flag, 0, 1);
  return 1;
}

// The images folder is saved first, so it is written even without a model; with no model nothing
// else is written and 1 is returned. `Resolution` is written here but `LoadParameters` never reads
// it back.
int ConvertDXApp::SaveSettings() {
  const char* ini = m_settingsFile;
  m_imagesFolder.Save();
  const ConvertInfo* model = m_model;
  if (!model) return 1;
  IniWriteInt(ini, "Parameters", "HorizontalPhoto", model->HorizontalPhoto);
  IniWriteInt(ini, "Parameters", "Resolution", static_cast<int>(model->Resolution));
  // `ResolutionAlong` is written only while separate resolutions are in use.
  if (m_useSeparateDPI) IniWriteInt(ini, "Parameters", "ResolutionAlong", static_cast<int>(model->ResolutionAlong));
  IniWriteDouble(ini, "Parameters", "LenseSize", model->GetLenseSize());
  IniWriteInt(ini, "Parameters", "LenseOrientation", model->LenseOrientation);
  IniWriteInt(ini, "Parameters", "ICM_mode", m_icmMode);
  IniWriteInt(ini, "Parameters", "DepthSetupType", static_cast<int>(model->DepthSetupType));
  IniWriteInt(ini, "Parameters", "LenseSetupType", model->LenseSetupType);
  IniWriteString(ini, "Parameters", "LenseType", model->LenseType);
  IniWriteFloat(ini, "Parameters", "ViewDistance", model->ViewDistance);
  IniWriteFloat(ini, "Parameters", "ViewAngle", model->ViewAngle);
  IniWriteInt(ini, "LoadDialog", "LayersAsSurfaces", m_layersAsSurfaces);
  IniWriteInt(ini, "LoadDialog", "LayersInGroupAsSurfaces", m_layersInGroupAsSurfaces);

  // With no current printer the key is deleted, so an old name is not chosen at the next start.
  if (VlxPrinter::Printer* current = m_printer.GetCurrentPrinter())
    IniWriteString(ini, "Printer", "Default", current->name);
  else
    IniDeleteKey(ini, "Printer", "Default");
  m_printer.SaveSettings(ini, "Printer", PrinterDataPath().c_str());

  IniWriteInt(ini, "Preferences", "FloatingMenu", m_floatingMenu);
  IniWriteInt(ini, "Preferences", "ShowTransparentBackground", m_showTransparentBackground);
  IniWriteInt(ini, "Preferences", "InvertShiftWhenScale", m_invertShiftWhenScale);
  IniWriteInt(ini, "Preferences", "AddLayerNamesToReplacingFiles", m_addLayerNamesToReplacingFiles);
  IniWriteInt(ini, "Preferences", "SetCanvasByFirstFile", m_setCanvasByFirstFile);
  IniWriteInt(ini, "Preferences", "AntialiasingEnable", m_antialiasingEnable);
  IniWriteInt(ini, "Preferences", "UseSeparateDPI", m_useSeparateDPI);
  IniWriteInt(ini, "Debug", "ReportsSend", VlxCrashDump::Instance()->GetReportsSendMode());
  // The update type is written only when the manager is a `VlxUpdateManager`.
  if (auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager()))
    IniWriteInt(ini, "AutomaticUpdates", "UpdateType", updates->GetUpdateType());
  return 1;
}

GUIApplication::Preferences ConvertDXApp::GetPreferences() {
  Preferences p;
  p.floatingMenu = m_floatingMenu;
  p.showTransparentBackground = m_showTransparentBackground;
  p.invertShiftWhenScale = m_invertShiftWhenScale;
  p.addLayerNamesToReplacingFiles = m_addLayerNamesToReplacingFiles;
  p.setCanvasByFirstFile = m_setCanvasByFirstFile;
  p.antialiasingEnable = m_antialiasingEnable;
  // `multimonitor` is only reported here. `SetPreferences` does not take it back; it goes straight
  // to the file through `WriteMultimonitorSetting`.
  p.multimonitor = GetMultiMonitor();
  p.useSeparateDPI = m_useSeparateDPI;
  return p;
}

void ConvertDXApp::SetPreferences(const Preferences& p) {
  m_floatingMenu = p.floatingMenu;
  m_showTransparentBackground = p.showTransparentBackground;
  m_invertShiftWhenScale = p.invertShiftWhenScale;
  m_addLayerNamesToReplacingFiles = p.addLayerNamesToReplacingFiles;
  m_setCanvasByFirstFile = p.setCanvasByFirstFile;
  m_antialiasingEnable = p.antialiasingEnable;
  m_useSeparateDPI = p.useSeparateDPI;
}

void ConvertDXApp::WriteMultimonitorSetting(int multimonitor) {
  // Only the file changes; no member is updated.
  IniWriteInt(m_settingsFile, "Preferences", "Multimonitor", multimonitor);
}

int ConvertDXApp::GetReportsSendMode() { return VlxCrashDump::Instance()->GetReportsSendMode(); }
void ConvertDXApp::SetReportsSendMode(int mode) { VlxCrashDump::Instance()->SetReportsSendMode(mode); }

HRESULT ConvertDXApp::SaveWindowSettings() {
  // The dialogs are arranged even when there is no main window.
  if (m_gui) m_gui->ArrangeDialogs();
  if (!m_mainWindow) return 0;
  RECT window{};
  GetWindowRect(m_mainWindow, &window);
  const int maximized = IsZoomed(m_mainWindow) ? 1 : 0;
  // A maximized or fullscreen window keeps the last normal position in `m_x`/`m_y`. Restoring it
  // then lands where it was, while `Maximized` records the zoom.
  if (!maximized && !IsFullscreen()) {
    m_x = window.left;
    m_y = window.top;
  }
  RECT client{};
  GetClientRect(m_mainWindow, &client);
  const char* ini = m_settingsFile;
  // The size saved is the client area, not the outer window rectangle.
  IniWriteInt(ini, "Window", "Width", client.right - client.left);
  IniWriteInt(ini, "Window", "Height", client.bottom - client.top);
  IniWriteInt(ini, "Window", "OffsetX", m_x);
  IniWriteInt(ini, "Window", "OffsetY", m_y);
  IniWriteInt(ini, "Window", "Maximized", maximized);
  return 0;
}
