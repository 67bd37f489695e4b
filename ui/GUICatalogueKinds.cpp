/*
 * Maps each catalogue kind to the toolkit's control kind. Both highlights and plain static colours
 * map to the static-colour kind. The colour editor's two background kinds map to the kind
 * constants of their own classes.
 */
#include "render/VlxGUICodes.h"
#include "ui/GUICatalogue.h"
#include "ui/GUIColorChangeBackground0.h"
#include "ui/GUIColorChangeBackground1.h"

std::uint32_t CatalogueToolkitKind(CatalogueKind kind) {
  switch (kind) {
    case CatalogueKind::Button: return VLX_GUI_BUTTON;
    case CatalogueKind::Static: return VLX_GUI_STATIC;
    case CatalogueKind::CheckBox: return VLX_GUI_CHECKBOX;
    case CatalogueKind::Radio: return VLX_GUI_RADIOBUTTON;
    case CatalogueKind::Combo: return VLX_GUI_COMBOBOX;
    case CatalogueKind::Edit: return VLX_GUI_EDITBOX;
    case CatalogueKind::List: return VLX_GUI_LISTBOX;
    case CatalogueKind::Slider: return VLX_GUI_SLIDER;
    case CatalogueKind::Progress: return VLX_GUI_PROGRESSBAR;
    case CatalogueKind::StaticTexture: return VLX_GUI_STATIC_TEXTURE;
    case CatalogueKind::StaticColor:
    case CatalogueKind::Highlight: return VLX_GUI_STATIC_COLOR;
    case CatalogueKind::HueStrip: return GUIColorChangeBackground0::kType;
    case CatalogueKind::SaturationSquare: return GUIColorChangeBackground1::kType;
  }
  // Each named kind returns inside the switch, so only a value outside the enumerators, such as
  // one made by a cast, reaches this line and gets 0.
  return 0;
}
