// The layer panel: thumbnails and control sets of the project's groups,
// layers and surfaces in the layer list and the surface strip, their
// pictures, their layout from the model, and the depth boxes.
#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxTexture.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerEnableCheckBox.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIPlusCheckBox.h"
#include "ui/GUIRadioButtonAutoDepth.h"
#include "ui/MoveImageDialog.h"
#include "ui/workarea/WorkPlace.h"

namespace {

// Each kind of panel control gets its own id, set on the control before and after it joins its
// dialog.
constexpr int kThumbnailId = 0x8000;
constexpr int kPlusId = 0x4000;
constexpr int kDepthId = 0x2000;
constexpr int kAutoDepthId = 0x10000;
constexpr int kEnableId = 0x20000;
// All layers' auto-depth radios share this one group number.
constexpr std::uint32_t kAutoDepthGroup = 242;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kLabelColour = 0xFFEDFAE6u;
constexpr std::uint32_t kFontDisabled = 0xC8C8C8C8u;
// The skin rectangle in texture slot 0 shown by a thumbnail that has no picture of its own.
constexpr RECT kPlaceholder{202, 12, 238, 48};

// A skin element: texture slot 0 at rect, white in every state but
// disabled and hidden; font 0 white in format 4 unless set otherwise.
VlxGUIElement SkinElement(RECT rect) {
  VlxGUIElement e{};
  e.SetTexture(0, &rect, kWhite);
  e.SetFont(0, kWhite, 4);
  return e;
}

// Tolerates a null control, and sets position, size and visibility together.
void Place(VlxGUIControl* c, int x, int y, int w, int h, bool shown) {
  if (!c) return;
  c->SetLocation(x, y);
  c->SetSize(w, h);
  c->SetVisible(shown);
}

// Drops `holder` from `index` under `key`. Holders are made only for items
// that have none, so no other holder waits behind it.
template <class Holder>
void Unindex(std::unordered_map<const void*, Holder*>& index, const void* key, Holder* holder) {
  // An entry that maps the key to a different holder is left untouched.
  auto it = index.find(key);
  if (it != index.end() && it->second == holder) index.erase(it);
}

// The index key of a thumbnail: its group if set, else its layer, else its surface.
// FindImageButton searches in the same order.
const void* KeyOf(const GUIImageButton* b) {
  if (b->GetLayerGroup()) return b->GetLayerGroup();
  if (b->GetLayer()) return b->GetLayer();
  return b->GetSurface();
}

// Surfaces is a list head whose Next is the first surface. A null layer or an empty list gives
// null.
ConvertInfo::Sublayer* FirstImage(const ConvertInfo::Layer* layer) {
  const ConvertInfo::Surface* first = layer ? layer->Surfaces->Next : nullptr;
  return first ? first->Image : nullptr;
}

}  // namespace

WorkPlace* GUI::GetWorkPlace() const { return m_application ? m_application->GetGUIWorkPlace() : nullptr; }

// --- pictures ---

void GUI::SetThumbnailPicture(ImageButtonsHolder* holder, ConvertInfo::Sublayer* image) {
  // The element is reset on every call, so no texture or rectangle from the previous picture
  // remains. A picture is used only when the image has a texture, is not fully transparent, the
  // button is in a dialog and the texture description can be read. Otherwise the placeholder is
  // shown.
  GUIImageButton* button = holder->button;
  holder->element = VlxGUIElement{};
  VlxTextureDesc desc{};
  const bool textured = image && image->Texture && !image->FullyTransparent && button->dialog &&
                        image->Texture->GetDesc(0, &desc) >= 0;
  if (textured) {
    // The thumbnail keeps its slot for its whole life and binds it again to
    // whatever it shows now (see ThumbnailSlots).
    if (!holder->textureSlot) holder->textureSlot = thumbnailSlots.Take();
    button->dialog->SetTexture(holder->textureSlot, image->Texture->GetNativeTexture());
    // The whole picture: a rectangle one short of each edge would drop
    // the last row and column, and leave nothing of a 1 x 1 picture.
    const RECT whole{0, 0, static_cast<LONG>(desc.width), static_cast<LONG>(desc.height)};
    holder->element.SetTexture(holder->textureSlot, &whole, kWhite);
  } else {
    holder->element.SetTexture(0, &kPlaceholder, kWhite);
  }
  button->SetElement(0, &holder->element);
}

void GUI::UpdateImageThumbnails(ConvertInfo::Sublayer* image) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  RefreshThumbnailsShowing(*model, {image});
}

// Gathers the image of every surface in the project, so every thumbnail that shows a project image
// is repainted.
void GUI::RefreshAllThumbnails() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  std::unordered_set<const ConvertInfo::Sublayer*> images;
  for (ConvertInfo::Layer* layer : model->GetAllLayers())
    for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) images.insert(s->Image);
  RefreshThumbnailsShowing(*model, images);
}

void GUI::RefreshThumbnailsShowing(const ConvertInfo& model,
                                   const std::unordered_set<const ConvertInfo::Sublayer*>& images) {
  // An empty set would match no thumbnail, so the model is not walked at all.
  if (images.empty()) return;
  // The project's items, gathered once: asking the model about each
  // thumbnail walked the whole tree for every one.
  std::unordered_set<const void*> inModel;
  for (ConvertInfo::LayerGroup* g = model.LayerGroups->Next; g; g = g->Next) {
    inModel.insert(g);
    for (ConvertInfo::Layer* l = g->Layers->Next; l; l = l->Next) {
      inModel.insert(l);
      for (ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next) inModel.insert(s);
    }
  }
  for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) {
    ++layerPanelSteps;
    ImageButtonsHolder* holder = imageButtons[i];
    GUIImageButton* b = holder->button;
    // Items out of the project may be gone: only pointers are compared
    // until the item is known to be in the model.
    if (!inModel.count(KeyOf(b))) continue;
    // A group shows its first layer's first image, which is null for a group without layers. A
    // layer shows its own first image, and a surface shows its image. A thumbnail is repainted
    // only when that image is in the set.
    ConvertInfo::Sublayer* shown = b->GetLayerGroup() ? FirstImage(b->GetLayerGroup()->Layers->Next)
                                   : b->GetLayer()    ? FirstImage(b->GetLayer())
                                                      : b->GetSurface()->Image;
    if (images.count(shown)) SetThumbnailPicture(holder, shown);
  }
}

// --- creating, finding, removing ---

GUI::ImageButtonsHolder* GUI::CreateImageButton(ConvertInfo::LayerGroup* group, ConvertInfo::Layer* layer,
                                                ConvertInfo::Surface* surface) {
  // Surface thumbnails go into the surface strip; group and layer thumbnails go into the layer
  // list.
  MoveImageDialog* dialog = surface ? surfaceList : layerList;
  if (!dialog) return nullptr;
  auto* button = new GUIImageButton(this, dialog);
  button->id = kThumbnailId;
  button->SetVisible(false);
  // If the dialog refuses the button, it is deleted and nothing is indexed or listed.
  if (dialog->AddControl(button) < 0) {
    delete button;
    return nullptr;
  }
  button->id = kThumbnailId;
  VlxGUIElement frame = SkinElement({0, 352, 64, 416});
  frame.fontColor.states[VLX_GUI_STATE_DISABLED] = kFontDisabled;
  button->SetElement(1, &frame);
  auto* holder = new ImageButtonsHolder;
  holder->button = button;
  imageButtons.Add(holder);
  button->SetLayerGroup(group);
  button->SetLayer(layer);
  button->SetSurface(surface);
  // emplace keeps any existing entry under this key.
  imageButtonIndex.emplace(KeyOf(button), holder);
  // A group thumbnail starts with its first layer's first image.
  ConvertInfo::Sublayer* image = surface ? surface->Image : FirstImage(group ? group->Layers->Next : layer);
  SetThumbnailPicture(holder, image);
  return holder;
}

GUI::PlusButtonsHolder* GUI::CreatePlusButton(ConvertInfo::LayerGroup* group) {
  if (!layerList) return nullptr;
  auto* box = new GUIPlusCheckBox(layerList);
  box->id = kPlusId;
  box->SetVisible(false);
  if (layerList->AddControl(box) < 0) {
    delete box;
    return nullptr;
  }
  box->id = kPlusId;
  // Element 0 and element 1 of the plus box come from neighbouring skin rectangles, with white
  // text in both.
  for (std::uint32_t i = 0; i < 2; ++i) {
    VlxGUIElement e = SkinElement(i == 0 ? RECT{32, 416, 64, 448} : RECT{0, 416, 32, 448});
    e.fontColor.Init(kWhite, kWhite, 0);
    box->SetElement(i, &e);
  }
  box->SetLayerGroup(group);
  auto* holder = new PlusButtonsHolder;
  holder->button = box;
  plusButtons.Add(holder);
  plusButtonIndex.emplace(group, holder);
  return holder;
}

GUI::DepthEditBoxHolder* GUI::CreateLayerControls(ConvertInfo::Layer* layer) {
  if (!layerList) return nullptr;
  auto* depth = new GUIDepthEditBox(layerList);
  auto* radio = new GUIRadioButtonAutoDepth(layerList);
  auto* enable = new GUILayerEnableCheckBox(layerList);
  auto* label = new VlxGUIStatic(layerList);
  depth->id = kDepthId;
  radio->id = kAutoDepthId;
  radio->group = kAutoDepthGroup;
  enable->id = kEnableId;
  label->id = 0;
  VlxGUIControl* all[] = {depth, radio, enable, label};
  // If the i-th control cannot be added, the ones already added leave the dialog and the rest are
  // deleted. Null is returned with nothing listed or indexed, so no holder ever has a null
  // control.
  for (std::size_t i = 0; i < 4; ++i) {
    all[i]->SetVisible(false);
    if (layerList->AddControl(all[i]) < 0) {
      for (std::size_t j = 0; j < i; ++j) layerList->RemoveControl(all[j]);
      for (std::size_t j = i; j < 4; ++j) delete all[j];
      return nullptr;
    }
  }
  depth->id = kDepthId;
  radio->id = kAutoDepthId;
  enable->id = kEnableId;
  label->id = 0;
  depth->SetInputFilter(2);
  gui_controls::SetTextInset(depth);
  depth->SetLayer(layer);
  for (std::uint32_t i = 0; i < 2; ++i) {
    VlxGUIElement e = SkinElement(i == 0 ? RECT{96, 416, 128, 448} : RECT{64, 416, 96, 448});
    // Only element 0 of the radio gets its own texture colours for the normal, focus and pressed
    // states.
    if (i == 0) {
      e.textureColor.states[VLX_GUI_STATE_NORMAL] = 0x96FFFFFFu;
      e.textureColor.states[VLX_GUI_STATE_FOCUS] = 0xC8FFFFFFu;
      e.textureColor.states[VLX_GUI_STATE_PRESSED] = kWhite;
    }
    e.fontColor.states[VLX_GUI_STATE_DISABLED] = kFontDisabled;
    radio->SetElement(i, &e);
  }
  for (std::uint32_t i = 0; i < 2; ++i) {
    VlxGUIElement e = SkinElement(i == 0 ? RECT{0, 180, 25, 205} : RECT{30, 180, 55, 205});
    e.fontColor.Init(kLabelColour, kFontDisabled);
    enable->SetElement(i, &e);
  }
  VlxGUIElement text{};
  text.SetFont(2, kLabelColour, 4);
  label->SetElement(0, &text);
  radio->SetLayer(layer);
  enable->SetLayer(layer);
  auto* holder = new DepthEditBoxHolder{depth, radio, enable, label};
  depthBoxes.Add(holder);
  depthBoxIndex.emplace(layer, holder);
  return holder;
}

GUI::ImageButtonsHolder* GUI::FindImageButton(ConvertInfo::LayerGroup* group, ConvertInfo::Layer* layer,
                                              ConvertInfo::Surface* surface) {
  // Keys are tried in the order group, layer, surface; a null key is skipped. An unknown group
  // falls through to the layer and then the surface. Null is returned when none is found.
  for (const void* key : {static_cast<const void*>(group), static_cast<const void*>(layer),
                          static_cast<const void*>(surface)}) {
    if (!key) continue;
    ++layerPanelSteps;
    auto it = imageButtonIndex.find(key);
    if (it != imageButtonIndex.end()) return it->second;
  }
  return nullptr;
}

// A null group returns null without searching.
GUI::PlusButtonsHolder* GUI::FindPlusButton(ConvertInfo::LayerGroup* group) {
  if (!group) return nullptr;
  ++layerPanelSteps;
  auto it = plusButtonIndex.find(group);
  return it == plusButtonIndex.end() ? nullptr : it->second;
}

GUI::DepthEditBoxHolder* GUI::FindLayerControls(ConvertInfo::Layer* layer) {
  if (!layer) return nullptr;
  ++layerPanelSteps;
  auto it = depthBoxIndex.find(layer);
  return it == depthBoxIndex.end() ? nullptr : it->second;
}

// Clears the drag source and the right-click target when they are this button, so neither is left
// pointing at it. The key is read and the pointers compared before the button leaves its dialog.
void GUI::RemoveImageButton(ImageButtonsHolder* holder) {
  if (!holder) return;
  for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) {
    ++layerPanelSteps;
    if (imageButtons[i] != holder) continue;
    imageButtons.RemoveAt(i);
    break;
  }
  Unindex(imageButtonIndex, KeyOf(holder->button), holder);
  if (m_dragSource == holder->button) m_dragSource = nullptr;
  if (rightClickTarget == holder->button) rightClickTarget = nullptr;
  if (holder->button->dialog) holder->button->dialog->RemoveControl(holder->button);
  thumbnailSlots.Free(holder->textureSlot);
  delete holder;
}

// Removes the first holder whose box belongs to the group. Nothing happens if there is none.
void GUI::RemovePlusButton(ConvertInfo::LayerGroup* group) {
  for (std::uint32_t i = 0; i < plusButtons.GetCount(); ++i) {
    ++layerPanelSteps;
    PlusButtonsHolder* holder = plusButtons[i];
    if (holder->button->GetLayerGroup() != group) continue;
    if (layerList) layerList->RemoveControl(holder->button);
    plusButtons.RemoveAt(i);
    Unindex(plusButtonIndex, group, holder);
    delete holder;
    return;
  }
}

// Matches by the depth box's layer, and all four controls of the set leave the layer list.
void GUI::RemoveLayerControls(ConvertInfo::Layer* layer) {
  for (std::uint32_t i = 0; i < depthBoxes.GetCount(); ++i) {
    ++layerPanelSteps;
    DepthEditBoxHolder* holder = depthBoxes[i];
    if (holder->depthBox->GetLayer() != layer) continue;
    // A later box may take the removed one's address.
    ForgetRefusedEdit(holder->depthBox);
    if (layerList)
      for (VlxGUIControl* c : {static_cast<VlxGUIControl*>(holder->depthBox), static_cast<VlxGUIControl*>(holder->radio),
                               static_cast<VlxGUIControl*>(holder->enableBox),
                               static_cast<VlxGUIControl*>(holder->nameLabel)})
        layerList->RemoveControl(c);
    depthBoxes.RemoveAt(i);
    Unindex(depthBoxIndex, layer, holder);
    delete holder;
    return;
  }
}

void GUI::ClearLayerControls() {
  // Every control of the panel leaves its dialog in one pass over the
  // dialog: removed one at a time, each would be searched for and the list
  // closed up behind it, which a project of 100k layers cannot afford.
  std::unordered_set<const VlxGUIControl*> gone;
  std::vector<VlxGUIDialog*> dialogs;
  if (layerList) dialogs.push_back(layerList);
  // The layer list is always searched; any other dialog a control sits in, such as the surface
  // strip, is added once.
  auto leave = [&](VlxGUIControl* control) {
    gone.insert(control);
    if (control->dialog && std::find(dialogs.begin(), dialogs.end(), control->dialog) == dialogs.end())
      dialogs.push_back(control->dialog);
  };
  for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) ++layerPanelSteps, leave(imageButtons[i]->button);
  for (std::uint32_t i = 0; i < plusButtons.GetCount(); ++i) ++layerPanelSteps, leave(plusButtons[i]->button);
  for (std::uint32_t i = 0; i < depthBoxes.GetCount(); ++i) {
    ++layerPanelSteps;
    DepthEditBoxHolder* holder = depthBoxes[i];
    // A later box may take the removed one's address.
    ForgetRefusedEdit(holder->depthBox);
    for (VlxGUIControl* c : {static_cast<VlxGUIControl*>(holder->depthBox), static_cast<VlxGUIControl*>(holder->radio),
                             static_cast<VlxGUIControl*>(holder->enableBox),
                             static_cast<VlxGUIControl*>(holder->nameLabel)})
      leave(c);
  }
  if (!gone.empty())
    for (VlxGUIDialog* dialog : dialogs)
      dialog->RemoveControls([&](const VlxGUIControl* c) { return gone.count(c) != 0; });
  // Newest first: the slots go back highest first, onto the end of the
  // pool's list.
  for (std::uint32_t i = imageButtons.GetCount(); i-- > 0;) {
    thumbnailSlots.Free(imageButtons[i]->textureSlot);
    delete imageButtons[i];
  }
  for (std::uint32_t i = 0; i < plusButtons.GetCount(); ++i) delete plusButtons[i];
  for (std::uint32_t i = 0; i < depthBoxes.GetCount(); ++i) delete depthBoxes[i];
  imageButtons.Clear();
  plusButtons.Clear();
  depthBoxes.Clear();
  imageButtonIndex.clear();
  plusButtonIndex.clear();
  depthBoxIndex.clear();
  // Every holder is gone, so no pointer to a thumbnail may remain.
  m_dragSource = nullptr;
  rightClickTarget = nullptr;
}

// Clears the surface and layer selection as well as every control of the panel.
void GUI::ResetLayersPanel() {
  if (WorkPlace* wp = GetWorkPlace()) {
    wp->SetSelectedSurface(nullptr);
    wp->ClearLayerSelection();
  }
  ClearLayerControls();
}

// --- layout ---

void GUI::FillLayerControls(DepthEditBoxHolder* holder, ConvertInfo::Layer* layer) {
  // Manual depths enable the depth box and hide the radio. Otherwise the radio shows and is
  // checked only for the depth reference layer. The depth is written with one decimal: 3 gives
  // "3.0".
  ConvertInfo* model = m_application->GetConvertInfo();
  holder->enableBox->checked = layer->Enabled != 0;
  if (model->DepthSetupType == ConvertInfo::kDepthManual) {
    holder->depthBox->SetEnabled(true);
    holder->radio->SetVisible(false);
  } else {
    holder->radio->SetVisible(true);
    holder->radio->checked = layer == model->GetDepthReferenceLayer();
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", layer->Depth);
  holder->depthBox->SetText(text);
}

void GUI::RebuildLayersPanel() {
  // The request is cleared first, so it is cleared even when there is no model.
  rebuildLayers = 0;
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  RefreshAllThumbnails();
  // Rows are 50 pixels high. A group of at most one layer has no thumbnail or plus box of its own,
  // and its layer sits at x 25. A larger group shows both. Collapsed, it takes one row and its
  // layers are hidden with index -1. Expanded, its thumbnail shares the first layer's row and its
  // layers sit at x 65. For example, groups {1}, {3 expanded}, {1} give rows 0, 1 to 3 and 4, and
  // a row count of 5.
  layerRowCount = 0;
  int y0 = 0;
  const bool vario = model->LenseOrientation == ConvertInfo::kLenseVario;
  for (ConvertInfo::LayerGroup* g = model->LayerGroups->Next; g; g = g->Next) {
    const std::uint32_t n = model->GetLayerCount(g);
    ImageButtonsHolder* groupThumb = FindImageButton(g, nullptr, nullptr);
    PlusButtonsHolder* plus = FindPlusButton(g);
    bool layersShown = true;
    if (n <= 1) {
      if (groupThumb) {
        groupThumb->button->SetVisible(false);
        groupThumb->button->index = -1;
      }
      if (plus) plus->button->SetVisible(false);
    } else {
      if (groupThumb) {
        Place(groupThumb->button, 25, y0 + 10, 35, 35, true);
        groupThumb->button->index = layerRowCount;
      }
      if (plus) {
        Place(plus->button, 5, y0 + 20, 15, 15, true);
        plus->button->checked = (g->Flags & ConvertInfo::LayerGroup::kExpanded) != 0;
      }
      if (!(g->Flags & ConvertInfo::LayerGroup::kExpanded)) {
        ++layerRowCount;
        y0 += 50;
        layersShown = false;
      }
    }
    for (ConvertInfo::Layer* l = g->Layers->Next; l; l = l->Next) {
      ImageButtonsHolder* thumb = FindImageButton(nullptr, l, nullptr);
      DepthEditBoxHolder* set = FindLayerControls(l);
      if (!layersShown) {
        if (thumb) {
          thumb->button->SetVisible(false);
          thumb->button->index = -1;
        }
        if (set)
          for (VlxGUIControl* c : {static_cast<VlxGUIControl*>(set->depthBox), static_cast<VlxGUIControl*>(set->radio),
                                   static_cast<VlxGUIControl*>(set->enableBox),
                                   static_cast<VlxGUIControl*>(set->nameLabel)})
            c->SetVisible(false);
        continue;
      }
      if (thumb) {
        Place(thumb->button, n == 1 ? 25 : 65, y0 + 10, 35, 35, true);
        thumb->button->index = layerRowCount;
      }
      if (set) {
        // Under the vario lens the depth box is hidden, while the radio and enable box still show.
        Place(set->depthBox, 130, y0 + 22, 45, 16, !vario);
        Place(set->radio, 180, y0 + 20, 20, 20, true);
        Place(set->enableBox, 105, y0 + 20, 20, 20, true);
        set->depthBox->SetLayer(l);
        set->radio->SetLayer(l);
        set->enableBox->SetLayer(l);
        const ConvertInfo::Sublayer* image = FirstImage(l);
        // The name label shows only when the first image has a non-empty name.
        const bool named = image && image->Name[0];
        // The label keeps the whole line of its 12-pixel font, centred
        // where a 10-pixel row would be: cut to 10 rows, the text lost the
        // dots of its capital Yo.
        Place(set->nameLabel, 105, y0 + 9, 100, 12, named);
        if (named) set->nameLabel->SetText(image->Name);
        FillLayerControls(set, l);
      }
      ++layerRowCount;
      y0 += 50;
    }
  }
  WorkPlace* wp = GetWorkPlace();
  // The images panel follows a layer only when exactly one layer is selected; otherwise it is
  // given null.
  const bool single = wp && wp->GetSelectedLayers().size() == 1;
  ConvertInfo::Layer* selected = single ? wp->GetSelectedLayers().front() : nullptr;
  RefreshSelectedLayerParams(selected);
  RefreshHeightMapField(selected);
  ShowSelectedLayerSurfaces(nullptr);
  RefreshDepthBoxes(nullptr);
}

void GUI::RefreshDepthBoxes(GUIDepthEditBox* changed) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  const std::vector<ConvertInfo::Layer*> layers = model->GetAllLayers();
  const std::unordered_set<ConvertInfo::Layer*> live(layers.begin(), layers.end());
  ConvertInfo::Layer* reference = model->GetDepthReferenceLayer();
  const bool automatic = model->DepthSetupType == ConvertInfo::kDepthAuto;
  const bool vario = model->LenseOrientation == ConvertInfo::kLenseVario;
  for (std::uint32_t i = 0; i < depthBoxes.GetCount(); ++i) {
    GUIDepthEditBox* box = depthBoxes[i]->depthBox;
    ConvertInfo::Layer* layer = box->GetLayer();
    // The control sets of layers out of the project wait hidden for an undo
    // step; their layers may be gone.
    if (!live.count(layer)) continue;
    bool enabled = true;
    // Automatic depths allow editing only on the project's first and last layers, and never on the
    // reference layer. For example, with four layers and layers[0] as reference, only layers[3]
    // stays enabled. Under vario, every box is disabled.
    if (automatic) enabled = (layer == layers.front() || layer == layers.back()) && layer != reference;
    if (vario) enabled = false;
    box->SetEnabled(enabled);
    // The box being edited keeps its typed text unless it belongs to the reference layer. Hidden
    // boxes are left alone.
    if (box->GetVisible() && (box != changed || layer == reference)) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f", layer->Depth);
      box->SetText(text);
    }
  }
}

void GUI::RefreshSelectedLayerParams(ConvertInfo::Layer* layer) {
  // Types are demoted first, so the radios below show the type after any demotion.
  CheckSurfacesTypes();
  if (!imagesPanel) return;
  ConvertInfo* model = m_application->GetConvertInfo();
  auto* normal = static_cast<VlxGUICheckBox*>(imagesPanel->GetControlOfType(71, VLX_GUI_RADIOBUTTON));
  auto* heightMap = static_cast<VlxGUICheckBox*>(imagesPanel->GetControlOfType(72, VLX_GUI_RADIOBUTTON));
  auto* replacing = static_cast<VlxGUICheckBox*>(imagesPanel->GetControlOfType(73, VLX_GUI_RADIOBUTTON));
  auto* mirror = static_cast<VlxGUICheckBox*>(imagesPanel->GetControlOfType(115, VLX_GUI_CHECKBOX));
  VlxGUICheckBox* radios[3] = {normal, heightMap, replacing};
  // Everything starts disabled, with Normal checked and the mirror off. This state is kept when
  // there is no layer.
  for (VlxGUICheckBox* r : radios)
    if (r) {
      r->SetEnabled(false);
      r->checked = r == normal;
    }
  if (mirror) {
    mirror->SetEnabled(false);
    mirror->checked = false;
  }
  if (!layer) return;
  const std::uint32_t count = model->GetSurfaceCount(layer);
  bool sameSize = false;
  if (count == 2) {
    const ConvertInfo::Sublayer* a = layer->Surfaces->Next->Image;
    const ConvertInfo::Sublayer* b = layer->Surfaces->Next->Next->Image;
    sameSize = a && b && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
  }
  if (normal) normal->SetEnabled(true);
  // Height map needs the stereo lens, exactly two surfaces and two images of equal size. Replacing
  // needs at least two surfaces.
  if (heightMap) heightMap->SetEnabled(model->LenseOrientation == ConvertInfo::kLenseStereo && count == 2 && sameSize);
  if (replacing) replacing->SetEnabled(count >= 2);
  const int type = layer->SurfacesType;
  // Radio i is checked when SurfacesType equals i, so the radios follow the order of the type
  // values.
  for (int i = 0; i < 3; ++i)
    if (radios[i]) radios[i]->checked = i == type;
  if (mirror) {
    mirror->SetEnabled(true);
    mirror->checked = layer->Mirror != 0;
  }
}

void GUI::CheckSurfacesTypes() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  History* history = GetHistory();
  const bool vario = model->LenseOrientation == ConvertInfo::kLenseVario;
  for (ConvertInfo::Layer* layer : model->GetAllLayers()) {
    const std::uint32_t count = model->GetSurfaceCount(layer);
    // A height map is demoted under the vario lens or without exactly two surfaces. Replacing is
    // demoted with fewer than two surfaces. For example, a two-surface height map that loses one
    // surface is demoted.
    const bool demote = (layer->SurfacesType == ConvertInfo::kSurfacesHeightMap && (vario || count != 2)) ||
                        (layer->SurfacesType == ConvertInfo::kSurfacesReplacing && count < 2);
    if (!demote) continue;
    // The change is recorded before the assignment, so the element keeps the old type, and it
    // joins the last history group, so undoing that step restores the type too. With an empty
    // history the type changes without a record.
    if (history && history->GetCount())
      history->PrependToLastGroup(std::make_unique<HistoryElementNumber<ConvertInfo::Layer::SurfacesTypes>>(
          &layer->SurfacesType, layer->SurfacesType, ConvertInfo::kSurfacesNormal, nullptr, 0));
    layer->SurfacesType = ConvertInfo::kSurfacesNormal;
  }
}
