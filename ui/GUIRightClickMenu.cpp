// The right-click menu of the layer panel's thumbnails and its delete item.
#include <vector>

#include "framework/VlxStringTable.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUIManager.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerHolders.h"
#include "ui/history/HistoryElementSelection.h"
#include "ui/MoveImageDialog.h"
#include "ui/workarea/WorkPlace.h"

namespace {

// Looks up a menu label by key in the string table. When no table is loaded, each item gets an
// empty label instead of a null pointer.
const char* Text(const char* id) {
  const VlxStringTable* t = GetStringTable();
  return t ? t->Find(id) : "";
}

}  // namespace

// Finds the thumbnail under the point in the visible layer or surface list. Only a control whose
// id has bit 0x8000 set, and which is a GUIImageButton, counts as a thumbnail. The first visible
// list with any control at the point ends the search, even if that control is not a thumbnail.
// Returns 0 on a miss; otherwise the thumbnail becomes the menu target, the menu opens, and the
// result is 1.
int GUI::OnThumbnailRightClick(POINT point) {
  GUIImageButton* thumb = nullptr;
  for (MoveImageDialog* list : {layerList, surfaceList}) {
    if (!list || !list->visible) continue;
    // The point becomes list-content coordinates. For example, (150, 300) over a list at (100,
    // 200) scrolled 40 down becomes (50, 140).
    const POINT p{point.x - list->x + list->GetHorizontalScroll(), point.y - list->y + list->GetVerticalScroll()};
    if (VlxGUIControl* c = list->GetControlAtPoint(p)) {
      if (c->id & 0x8000) thumb = dynamic_cast<GUIImageButton*>(c);
      break;
    }
  }
  if (!thumb) return 0;
  rightClickTarget = thumb;
  WorkPlace* wp = GetWorkPlace();
  History* history = GetHistory();
  // Only an unchecked layer thumbnail qualifies. A checked one keeps the selection, because the
  // delete item then acts on every selected layer.
  if (!thumb->GetSurface() && !thumb->checked && wp && history && !wp->GetSelectedLayers().empty()) {
    // The menu acts on the thumbnail alone: the selection it is not part of
    // goes first, as a step of its own.
    auto step = std::make_unique<HistoryGroup>();
    for (ConvertInfo::Layer* l : wp->GetSelectedLayers())
      step->Append(std::make_unique<HistoryElementSelectionLayer>(this, l, 1, 0, 1));
    history->AddGroup(std::move(step), 1);
  }
  ShowRightClickMenu(thumb);
  return 1;
}

// Builds the items for the thumbnail's kind. Delete is always present. A surface adds
// insert-before and aspect. A layer adds four insert items, aspect, and reverse unless it has
// exactly one surface. A thumbnail with neither surface nor layer gets only delete. On any failure
// the menu is cleared and the error is returned.
int GUI::ShowRightClickMenu(GUIImageButton* thumbnail) {
  if (!rightClickMenu || !thumbnail) return 0;
  struct Item {
    int id;
    const char* text;
  };
  std::vector<Item> items = {{528, Text("gui_right_click_delete")}};
  if (thumbnail->GetSurface()) {
    items.push_back({529, Text("gui_right_click_add_before")});
    items.push_back({534, Text("gui_right_click_standart_aspect")});
  } else if (ConvertInfo::Layer* layer = thumbnail->GetLayer()) {
    items.push_back({530, Text("gui_right_click_add_surfaces_before")});
    items.push_back({531, Text("gui_right_click_add_surfaces_to_begin")});
    items.push_back({532, Text("gui_right_click_add_surfaces_to_end")});
    items.push_back({533, Text("gui_right_click_add_layers_before")});
    items.push_back({534, Text("gui_right_click_standart_aspect")});
    // The test is != 1, so reverse is also offered for a layer with zero surfaces.
    if (m_application->GetConvertInfo()->GetSurfaceCount(layer) != 1)
      items.push_back({535, Text("gui_right_click_reverse_surfaces")});
  }
  // Clearing first stops the items of an earlier opening from stacking under the new ones.
  CloseRightClickMenu();
  for (std::size_t k = 0; k < items.size(); ++k) {
    // Each row is 24 pixels high on a 27-pixel pitch. With three items the rows start at y 3, 30
    // and 57, and the menu is 3 + 27 * 3 = 84 high.
    const int y = 3 + 27 * static_cast<int>(k);
    auto* background = new DoubleStaticColorWithRedirect(rightClickMenu);
    background->SetColors(0xFF440000u, 0xFF69595Au);
    HRESULT hr = rightClickMenu->AddControl(background);
    if (hr < 0) {
      // The dialog did not take the background, so it is freed here before the menu is cleared.
      delete background;
      CloseRightClickMenu();
      return hr;
    }
    background->id = 0;
    background->SetLocation(3, y);
    background->SetSize(224, 24);
    VlxGUIButton* button = nullptr;
    hr = rightClickMenu->AddButton(items[k].id, items[k].text, 3, y, 224, 24, 0, false, &button);
    if (hr < 0 || !button) {
      CloseRightClickMenu();
      return hr < 0 ? hr : E_FAIL;
    }
    // Elements 0 and 1 of the button get the same untextured look, differing from the base colours
    // only when pressed and under the mouse.
    for (std::uint32_t i = 0; i < 2; ++i) {
      VlxGUIElement e{};
      const RECT none{0, 0, 0, 0};
      e.SetTexture(0, &none, 0xFFF8F4E5u);
      e.textureColor.states[VLX_GUI_STATE_PRESSED] = 0xFFFEFAEEu;
      e.SetFont(0, 0xFFEDFAE6u, 5);
      e.fontColor.states[VLX_GUI_STATE_MOUSEOVER] = 0xFFFEFAEEu;
      button->SetElement(i, &e);
    }
  }
  int mx = 0, my = 0;
  if (m_manager) m_manager->GetMousePosition(&mx, &my);
  const int height = 3 + 27 * static_cast<int>(items.size());
  std::uint32_t bw = 0, bh = 0;
  if (m_video) m_video->GetBackBufferSize(&bw, &bh);
  rightClickMenu->x = mx;
  // The menu opens below the cursor unless it would pass the back buffer's bottom, and then opens
  // above it. With bh 768, my 700 and height 84, 784 > 768, so y is 616. With no video manager, bh
  // stays 0 and the menu opens above.
  rightClickMenu->y = my + height > static_cast<int>(bh) ? my - height : my;
  rightClickMenu->width = 230;
  rightClickMenu->height = height;
  rightClickMenu->visible = true;
  rightClickMenu->LayoutScrollBars();
  return 1;
}

// Collects deselection records in one history group, adds that group before any model removal,
// then removes items. A group thumbnail removes the group, plus every selected layer if its
// thumbnail was checked. A checked layer removes every selected layer; an unchecked one removes
// only itself. A surface is removed alone.
void GUI::DeleteThumbnailItem(GUIImageButton* thumbnail) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  History* history = GetHistory();
  WorkPlace* wp = GetWorkPlace();
  if (!thumbnail || !model || !history || !wp) return;
  auto step = std::make_unique<HistoryGroup>();
  HistoryGroup* s = step.get();
  // The walk starts at Surfaces->Next, so the list head is not treated as a surface. Each checked
  // thumbnail is unchecked, and the workplace's selected surface is cleared if it was one of them.
  auto deselectSurfaces = [&](ConvertInfo::Layer* layer) {
    for (ConvertInfo::Surface* surface = layer->Surfaces->Next; surface; surface = surface->Next) {
      ImageButtonsHolder* h = FindImageButton(nullptr, nullptr, surface);
      if (!h || !h->button->checked) continue;
      // Prepending makes the group hold its records in reverse of the order in which they were
      // made.
      s->Prepend(std::make_unique<HistoryElementSelectionSurface>(this, surface, 1, 0));
      h->button->checked = false;
      if (wp->GetSelectedSurface() == surface) wp->SetSelectedSurface(nullptr);
    }
  };
  // Adds at most one record, whether the thumbnail was checked or only the workplace marked the
  // layer selected. It then always clears the workplace selection and the layer's surface
  // selection.
  auto deselectLayer = [&](ConvertInfo::Layer* layer) {
    ImageButtonsHolder* h = FindImageButton(nullptr, layer, nullptr);
    if (h && h->button->checked) {
      s->Prepend(std::make_unique<HistoryElementSelectionLayer>(this, layer, 1, 0, 1));
      h->button->checked = false;
    } else if (wp->IsLayerSelected(layer)) {
      s->Prepend(std::make_unique<HistoryElementSelectionLayer>(this, layer, 1, 0, 1));
    }
    wp->SetLayerSelected(layer, 0);
    deselectSurfaces(layer);
  };
  ConvertInfo::Surface* surface = thumbnail->GetSurface();
  ConvertInfo::Layer* layer = thumbnail->GetLayer();
  ConvertInfo::LayerGroup* group = thumbnail->GetLayerGroup();
  const bool checked = thumbnail->checked;
  std::vector<ConvertInfo::Layer*> removals;
  if (group) {
    for (ConvertInfo::Layer* l = group->Layers->Next; l; l = l->Next) {
      ImageButtonsHolder* h = FindImageButton(nullptr, l, nullptr);
      if (h && h->button->checked) deselectLayer(l);
    }
    if (checked) {
      // The selected layers are copied before deselectLayer clears them, so the removal loop still
      // has the list.
      removals = wp->GetSelectedLayers();
      for (ConvertInfo::Layer* l : removals) deselectLayer(l);
    }
    history->AddGroup(std::move(step), 0);
    for (ConvertInfo::Layer* l : removals) model->RemoveLayer(l);
    model->RemoveLayerGroup(group);
  } else if (layer) {
    if (checked) {
      removals = wp->GetSelectedLayers();
      for (ConvertInfo::Layer* l : removals) deselectLayer(l);
    } else {
      deselectSurfaces(layer);
      removals = {layer};
    }
    history->AddGroup(std::move(step), 0);
    for (ConvertInfo::Layer* l : removals) model->RemoveLayer(l);
  } else if (surface) {
    ConvertInfo::Layer* owner = model->FindLayerOfSurface(surface);
    // When the surface is the only one of its layer and the layer's thumbnail is checked, the
    // layer is deselected too.
    if (owner && model->GetSurfaceCount(owner) == 1) {
      ImageButtonsHolder* h = FindImageButton(nullptr, owner, nullptr);
      if (h && h->button->checked) deselectLayer(owner);
    }
    if (ImageButtonsHolder* h = FindImageButton(nullptr, nullptr, surface); h && h->button->checked) {
      s->Prepend(std::make_unique<HistoryElementSelectionSurface>(this, surface, 1, 0));
      h->button->checked = false;
      if (wp->GetSelectedSurface() == surface) wp->SetSelectedSurface(nullptr);
    }
    history->AddGroup(std::move(step), 0);
    model->RemoveSurface(surface);
  }
  // Cleared so the menu target never refers to a thumbnail of a removed item.
  rightClickTarget = nullptr;
}
