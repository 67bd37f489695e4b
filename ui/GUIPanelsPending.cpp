// GUI operations whose behaviour is not built yet: refreshing the panels
// from the project, the height-map surface's removal, the print panel's
// type list and the photo-size change. Until it is, they leave the panels
// as they stand.
#include "ui/GUI.h"

void GUI::RefreshData() {}

void GUI::OnHeightMapSurfaceRemoved(ConvertInfo::Surface*) {}

void GUI::AddPrintType(std::int32_t) {}

void GUI::OnPhotoSizeChanged() {}
