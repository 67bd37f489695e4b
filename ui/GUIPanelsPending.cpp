// GUI operations that belong to the panels' behaviour and have no body
// yet. The interface is built first;
// until their behaviour is, these keep the panels exactly as Init built
// them, so the application can already create, draw and free the GUI.
#include "framework/VlxTimer.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIStatic.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"

void GUI::RefreshData() {}

void GUI::OnHeightMapSurfaceRemoved(ConvertInfo::Surface*) {}

// --- what the application and the engine ask of the panels. The
// questions read the panels as they stand; the operations that change
// panels leave them as Init built them until the panels' behaviour is
// built: the GUI takes no message and no shortcut yet. Drawing is real. ---

void GUI::AddPrintType(std::int32_t) {}

void GUI::OnPhotoSizeChanged() {}
