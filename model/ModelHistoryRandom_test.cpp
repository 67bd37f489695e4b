// A long seeded run of edits, removals, insertions, automatic depths, undos
// and redos: every undo and redo must give back exactly the model recorded
// at that position, and undoing everything then redoing everything must
// end in the model the run ended in.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "model/HistoryElementNumber.h"
#include "model/HistoryElementStructure.h"
#include "model/ModelTestSupport.h"

namespace {

using namespace model_test;

// Everything the steps may touch, objects by identity and values exactly.
std::string Snapshot(const ConvertInfo& info) {
  std::string s;
  char line[256];
  auto vec = [&](const char* name, const VlxVector3& v) {
    std::snprintf(line, sizeof line, " %s(%a %a %a)", name, v.x, v.y, v.z);
    s += line;
  };
  for (ConvertInfo::LayerGroup* g = info.LayerGroups->Next; g; g = g->Next) {
    std::snprintf(line, sizeof line, "group %p\n", static_cast<void*>(g));
    s += line;
    for (ConvertInfo::Layer* l = g->Layers->Next; l; l = l->Next) {
      std::snprintf(line, sizeof line, " layer %p depth %a rot %a type %d", static_cast<void*>(l), l->Depth,
                    l->Rotation, l->SurfacesType);
      s += line;
      vec("pos", l->Position);
      vec("scale", l->Scale);
      s += "\n";
      for (ConvertInfo::Surface* x = l->Surfaces->Next; x; x = x->Next) {
        std::snprintf(line, sizeof line, "  surface %p", static_cast<void*>(x));
        s += line;
        vec("scale", x->Scale);
        s += "\n";
      }
    }
  }
  return s;
}

class RandomRun {
 public:
  explicit RandomRun(unsigned seed) : m_random(seed) {
    f.info.DepthSetupType = ConvertInfo::kDepthAuto;
    for (int g = 0; g < 3; ++g) {
      ConvertInfo::LayerGroup* group = AddGroup(f.info);
      for (int l = 0; l < 3; ++l) {
        ConvertInfo::Layer* layer = AddLayer(group, static_cast<float>(l));
        layer->PixelWidth = 64;
        layer->PixelHeight = 32;
        for (int s = 0; s < 2; ++s) AddSurface(layer, AddImage(f.info, 64, 32));
      }
    }
    m_snapshots.push_back(Snapshot(f.info));
  }

  // One random action; false when a check failed.
  void Step() {
    const int action = Pick(13);
    if (action < 2) {
      Check(f.history.Undo() != 0);
    } else if (action < 3) {
      Check(f.history.Redo() != 0);
    } else {
      Edit(action);
      // Recording dropped the redo tail: the models beyond it go too.
      m_snapshots.resize(f.history.GetPosition());
      m_snapshots.push_back(Snapshot(f.info));
    }
  }

  // After an undo or redo that happened, the model must be the one
  // recorded at the new position.
  void Check(bool moved) {
    if (!moved) return;
    ++m_moves;
    ASSERT_EQ(Snapshot(f.info), m_snapshots[f.history.GetPosition()]) << "at position " << f.history.GetPosition();
  }

  // Back to the start, forward through the redo tail to the last step, and
  // back to where the run ended.
  void UndoAllThenRedoAll() {
    const std::string end = Snapshot(f.info);
    const std::uint32_t position = f.history.GetPosition();
    while (f.history.Undo() != 0) {
    }
    EXPECT_EQ(Snapshot(f.info), m_snapshots.front());
    while (f.history.Redo() != 0) {
    }
    EXPECT_EQ(Snapshot(f.info), m_snapshots.back());
    while (f.history.GetPosition() > position) f.history.Undo();
    EXPECT_EQ(Snapshot(f.info), end);
  }

  int Moves() const { return m_moves; }
  std::size_t Steps() const { return f.history.GetCount(); }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  float Value() { return std::uniform_real_distribution<float>(-20.0f, 20.0f)(m_random); }

  ConvertInfo::Layer* AnyLayer() {
    std::vector<ConvertInfo::Layer*> layers = f.info.GetAllLayers();
    return layers.empty() ? nullptr : layers[Pick(static_cast<int>(layers.size()))];
  }
  ConvertInfo::Surface* AnySurface() {
    ConvertInfo::Layer* layer = AnyLayer();
    if (!layer) return nullptr;
    std::vector<ConvertInfo::Surface*> surfaces = ListOf(layer->Surfaces);
    return surfaces.empty() ? nullptr : surfaces[Pick(static_cast<int>(surfaces.size()))];
  }
  // The step of a user action that then makes follow-on changes.
  void OpenStep() {
    static float view = 0.0f;
    f.history.AddElement(std::make_unique<HistoryElementNumber<float>>(&view, 0.0f, 0.0f, nullptr, 0), 0);
  }

  void Edit(int action) {
    ConvertInfo& info = f.info;
    switch (action) {
      case 3:
        if (ConvertInfo::Layer* l = AnyLayer()) {
          f.history.AddElement(std::make_unique<HistoryElementNumber<float>>(&l->Depth, l->Depth, Value(), &f.gui, 2), 1);
          return;
        }
        break;
      case 4:
        if (ConvertInfo::Layer* l = AnyLayer()) {
          const VlxVector3 moved(Value(), Value(), 0.0f);
          f.history.AddElement(std::make_unique<HistoryElementNumber<VlxVector3>>(&l->Position, l->Position, moved, nullptr, 0), 1);
          return;
        }
        break;
      case 5:
        if (ConvertInfo::Surface* s = AnySurface()) {
          OpenStep();
          info.RemoveSurface(s);
          return;
        }
        break;
      case 6:
        if (ConvertInfo::Layer* l = AnyLayer()) {
          OpenStep();
          info.RemoveLayer(l);
          return;
        }
        break;
      case 7:
        if (ConvertInfo::Layer* l = AnyLayer()) {
          OpenStep();
          info.SetDepthReferenceLayer(l);
          info.DistributeDepths();
          return;
        }
        break;
      case 8:
        OpenStep();
        info.ResetAutoDepths();
        return;
      case 9:
        if (ConvertInfo::Surface* s = AnySurface()) {
          OpenStep();
          info.FitLayerToPhoto(info.FindLayerOfSurface(s), s);
          return;
        }
        break;
      case 10:
        if (ConvertInfo::Layer* l = AnyLayer()) {
          const auto type = static_cast<ConvertInfo::LayerSurfacesType>(Pick(3));
          f.history.AddElement(std::make_unique<HistoryElementNumber<ConvertInfo::Layer::SurfacesTypes>>(
                                   &l->SurfacesType, l->SurfacesType, type, nullptr, 0),
                               1);
          return;
        }
        break;
      case 11: {
        // New layers, as adding files makes them: built on the side and
        // linked by the step's first redo.
        std::vector<ConvertInfo::LayerGroup*> groups = ListOf(info.LayerGroups);
        auto step = std::make_unique<HistoryGroup>();
        if (groups.empty() || Pick(3) == 0) {
          auto* group = new ConvertInfo::LayerGroup();
          AddSurface(AddLayer(group), AddImage(info, 64, 32));
          // The creator's reference passes to the project at the first redo.
          step->Append(std::make_unique<HistoryElementLayerGroup>(&info, 1, group, group, LastOf(info.LayerGroups), 1));
        } else {
          ConvertInfo::LayerGroup* group = groups[Pick(static_cast<int>(groups.size()))];
          std::vector<ConvertInfo::Layer*> layers = ListOf(group->Layers);
          ConvertInfo::Layer* after = group->Layers;
          if (!layers.empty() && Pick(2) == 0) after = layers[Pick(static_cast<int>(layers.size()))];
          auto* first = new ConvertInfo::Layer();
          auto* second = new ConvertInfo::Layer();
          first->Next = second;
          AddSurface(first, AddImage(info, 64, 32));
          AddSurface(second, AddImage(info, 64, 32));
          step->Append(std::make_unique<HistoryElementLayer>(&info, 1, first, second, after, 1));
        }
        f.history.AddGroup(std::move(step), 1);
        return;
      }
      case 12:
        if (ConvertInfo::Layer* l = AnyLayer()) {
          // Surfaces added before the first one; the surfaces type may no
          // longer fit, and its change joins the step.
          auto* surface = new ConvertInfo::Surface();
          surface->Image = AddImage(info, 64, 32);
          surface->Scale = VlxVector3(Value(), Value(), 0.0f);
          auto step = std::make_unique<HistoryGroup>();
          step->Append(std::make_unique<HistoryElementSurface>(&info, 1, surface, surface, l->Surfaces, 1));
          f.history.AddGroup(std::move(step), 1);
          info.CheckSurfacesType(l);
          return;
        }
        break;
      default:
        break;
    }
    OpenStep();  // nothing to act on: an empty action
  }

  ModelFixture f;
  std::mt19937 m_random;
  std::vector<std::string> m_snapshots;
  int m_moves = 0;
};

TEST(ModelHistoryRandom, UndoAndRedoGiveBackEveryRecordedModel) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomRun run(seed);
    for (int i = 0; i < 1500; ++i) {
      run.Step();
      if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(run.Moves(), 200) << "the run must undo and redo a lot";
    EXPECT_GT(run.Steps(), 20u);
    run.UndoAllThenRedoAll();
  }
}

}  // namespace
