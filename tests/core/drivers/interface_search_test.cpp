// The start-up search and the chooser over scripted models.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../shell/recording_alert_sink.h"
#include "../fake_box.h"
#include "drivers/interface_search.h"
#include "platform/clock.h"
#include "shell/ui_seams.h"

namespace {

// A model whose Connect() answers from a script, one result per try.
std::map<int16_t, std::vector<int16_t>> gScript;
std::vector<int16_t> gTried;
int gBoxesMade = 0, gBoxesDeleted = 0;

class ScriptedBox : public FakeBox {
 public:
  explicit ScriptedBox(int16_t t) : FakeBox(t) {}
  ~ScriptedBox() override { ++gBoxesDeleted; }
  const int serial = ++gBoxesMade;  // which object this is, whatever its address
  int16_t Connect() override {
    gTried.push_back(type);
    auto& results = gScript[type];
    int16_t r = results.empty() ? 20001 : results.front();
    if (!results.empty()) results.erase(results.begin());
    if (r == 0) connected = 1;
    return r;
  }
};

struct ScriptedChooser : InterfaceChooserSink {
  int result = 1;
  int16_t pick = kHeron;  // -1: the preselected one
  int16_t preselected = 0;
  bool cancelEnabled = true;
  int Choose(int16_t& selected, bool cancel) override {
    preselected = selected;
    cancelEnabled = cancel;
    if (pick >= 0) selected = pick;
    return result;
  }
};

struct ScriptedKeys : InputSink {
  bool altCtrl = false;
  bool ControlDown() override { return altCtrl; }
  bool AltDown() override { return altCtrl; }
};

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(true);
    SetAlertSink(&alerts);
    SetInterfaceChooserSink(&chooser);
    SetInputSink(&keys);
    gScript.clear();
    gTried.clear();
    for (int16_t t : {kKite, kWren, kHeron, kEgret})
      RegisterInterfaceModel(t, [t] { return new ScriptedBox(t); });
  }
  void TearDown() override {
    ClearInterfaceModels();
    SetAlertSink(nullptr);
    SetInterfaceChooserSink(nullptr);
    SetInputSink(nullptr);
    UseManualClock(false);
  }
  RecordingAlertSink alerts;
  ScriptedChooser chooser;
  ScriptedKeys keys;
};

TEST_F(Search, FindsTheFirstModelThatAnswers) {
  gScript[kHeron] = {0};
  std::unique_ptr<SignalInterface> box(GetInterface());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetType(), kHeron);
  EXPECT_EQ(gTried, (std::vector<int16_t>{kEgret, kKite, kHeron}));
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_FALSE(ConnectProgress().IsOpen());
}

TEST_F(Search, AltCtrlLeavesOutTheScsiModel) {
  keys.altCtrl = true;
  gScript[kWren] = {0};
  std::unique_ptr<SignalInterface> box(GetInterface());
  EXPECT_EQ(gTried, (std::vector<int16_t>{kEgret, kHeron, kWren}));
}

TEST_F(Search, NothingFoundRetriesThenChoosesAModel) {
  alerts.answers = {1, 2};  // "Intentar Otra Vez", then "Continuar Sin Interface"
  chooser.pick = kWren;
  std::unique_ptr<SignalInterface> box(GetInterface());
  EXPECT_EQ(gTried.size(), 8u);  // every model, twice
  ASSERT_EQ(alerts.shown.size(), 2u);
  EXPECT_EQ(alerts.shown[0].templateId, 200);
  EXPECT_EQ(alerts.shown[0].params[0], "No se puede encontrar Interface.");
  EXPECT_FALSE(chooser.cancelEnabled);  // some model is always chosen
  EXPECT_EQ(chooser.preselected, kEgret);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetType(), kWren);
  EXPECT_EQ(box->Connected(), FALSE);
}

TEST_F(Search, AHeldBoxThatFailedToStartIsKept) {
  gScript[kEgret] = {20002};
  alerts.answers = {2};
  std::unique_ptr<SignalInterface> box(GetInterface());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetType(), kEgret);
  EXPECT_EQ(gTried, (std::vector<int16_t>{kEgret}));  // nobody else tried while held
  EXPECT_EQ(alerts.shown[0].params[0], "No se logr\xF3 arrancar Interface.");
}

TEST_F(Search, WithNoModelsTheSearchReportsNoInterface) {
  ClearInterfaceModels();
  alerts.answers = {2};
  chooser.result = 1;
  EXPECT_EQ(GetInterface(), nullptr);
  EXPECT_EQ(alerts.shown[0].params[0], "No se puede encontrar Interface.");
}

// With no box to go by, the chooser offers the first model of the search
// that is built, and accepting it gives an object of that model.
TEST_F(Search, WithoutABoxTheFirstBuiltModelIsPreselected) {
  struct Case {
    std::vector<int16_t> built;
    int16_t preselected;
  };
  const Case cases[] = {
      {{kKite, kWren, kHeron, kEgret}, kEgret},
      {{kHeron}, kHeron},
      {{kWren, kHeron}, kHeron},
      {{kWren, kKite}, kKite},
      {{kWren}, kWren},
  };
  for (const Case& c : cases) {
    ClearInterfaceModels();
    for (int16_t t : c.built) RegisterInterfaceModel(t, [t] { return new ScriptedBox(t); });
    chooser.result = 1;
    chooser.pick = -1;  // keeps the preselection
    Boolean unchanged = TRUE;
    std::unique_ptr<SignalInterface> box(ChooseInterface(nullptr, &unchanged));
    EXPECT_EQ(chooser.preselected, c.preselected);
    ASSERT_TRUE(box) << c.preselected;
    EXPECT_EQ(box->GetType(), c.preselected);
    EXPECT_EQ(unchanged, FALSE);
  }
}

TEST_F(Search, ChooserAnswers) {
  auto* current = new ScriptedBox(kHeron);
  Boolean unchanged = FALSE;
  chooser.result = 2;  // "Cancelar": the same object, unchanged
  EXPECT_EQ(ChooseInterface(current, &unchanged), current);
  EXPECT_EQ(unchanged, TRUE);
  EXPECT_EQ(chooser.preselected, kHeron);
  chooser.result = 1;
  chooser.pick = kHeron;  // the same model again: the same object, to reconnect
  const int serial = current->serial, deleted = gBoxesDeleted;
  SignalInterface* same = ChooseInterface(current, &unchanged);
  ASSERT_EQ(same, current);
  EXPECT_EQ(static_cast<ScriptedBox*>(same)->serial, serial);  // not a new one at the old address
  EXPECT_EQ(gBoxesDeleted, deleted);
  EXPECT_EQ(unchanged, FALSE);
  chooser.pick = kKite;  // another model: a new, unconnected object
  std::unique_ptr<SignalInterface> other(ChooseInterface(current, &unchanged));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->GetType(), kKite);
  chooser.result = 0;  // the dialog could not be shown
  EXPECT_EQ(ChooseInterface(nullptr, &unchanged), nullptr);
  EXPECT_EQ(alerts.shown.back().templateId, 203);
}

}  // namespace
