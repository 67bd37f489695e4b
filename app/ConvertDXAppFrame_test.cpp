/*
 * These tests check that a requested generation runs once on the following frame. They also check
 * that each engine result gives the expected message, or none. A third check is that failed print
 * jobs each become one notice, in order. The doubles record their calls in a shared CallLog, whose
 * entries the tests compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/ConvertDXAppTestSupport.h"
#include "convert/AppEngine.h"
#include "framework/VlxPrinterQueue.h"
#include "framework/VlxStringTable.h"

namespace {

class EngineDouble : public AppEngine {
 public:
  explicit EngineDouble(CallLog* log) : m_log(log) {}
  void AddCallback(NovarConvertCallback*) override {}
  HRESULT Init() override { return 0; }
  // Logs each run and returns whatever result the test set.
  HRESULT ProcessNewVariant() override {
    m_log->Add("ProcessNewVariant");
    return result;
  }
  HRESULT OnLostDevice() override { return 0; }
  HRESULT OnResetDevice() override { return 0; }
  HRESULT result = 0;

 private:
  CallLog* m_log;
};

// A print task whose Execute always fails with the given result; queued copies carry the same name
// and result.
class FailingJob : public VlxPrinterQueue::Task {
 public:
  FailingJob(std::string name, HRESULT result) : m_name(std::move(name)), m_result(result) {}
  const char* GetName() override { return m_name.c_str(); }
  HRESULT Execute() override { return m_result; }
  Task* CreateQueuedCopy(VlxPrinter::Printer*) override { return new FailingJob(m_name, m_result); }

 private:
  std::string m_name;
  HRESULT m_result;
};

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    // English formats for the four messages let logged text be compared literally; E_OUTOFMEMORY
    // formatted with %08x reads 8007000e.
    ASSERT_EQ(UseEnglishTexts(texts, {{"message_error_out_of_memory", "No memory (%08x)"},
                                      {"message_error_out_of_disk_space", "Disk full"},
                                      {"message_error_unknown_process_error", "Failed %08x"},
                                      {"message_error_print_error", "Print %s failed %08x"}}),
              1);
    ConvertDXAppTestAccess::SetParts(app, nullptr, &gui, nullptr, nullptr);
    ConvertDXAppTestAccess::SetEngine(app, &engine);
  }
  // Every double is detached, including a printer queue a test set, since those objects end with
  // the test.
  void TearDown() override {
    ConvertDXAppTestAccess::ClearParts(app);
    ConvertDXAppTestAccess::SetEngine(app, nullptr);
    ConvertDXAppTestAccess::SetPrinterQueue(app, nullptr);
  }
  VlxStringTable texts;
  CallLog log;
  GUIDouble gui{&log};
  EngineDouble engine{&log};
  ConvertDXApp app{"Orvalen(x64) 3.6.1.1", nullptr, ""};
};

TEST_F(Frames, AGenerationRunsOnceOnTheNextFrameAndItsFailureIsShownOnce) {
  struct {
    HRESULT result;
    int modal;
    std::vector<std::string> messages;
  } rows[] = {
      {0, 0, {}},
      {E_OUTOFMEMORY, 0, {"Message No memory (8007000e)"}},
      {STG_E_MEDIUMFULL, 0, {"Message Disk full"}},
      {E_FAIL, 0, {"Message Failed 80004005"}},
      // The engine already showed its own message: no second one.
      {E_FAIL, 1, {}},
      // A Stop: the abort control has already said the generation stopped.
      {E_ABORT, 0, {}},
  };
  for (const auto& row : rows) {
    log.calls.clear();
    engine.result = row.result;
    gui.modal = row.modal;
    // A frame with nothing requested must not run the engine.
    app.OnFrameRender();  // nothing requested
    EXPECT_FALSE(log.Has("ProcessNewVariant"));
    app.RequestGeneration();
    // Of the two frames, the first runs the generation and the second must not run it again.
    app.OnFrameRender();
    app.OnFrameRender();
    std::vector<std::string> messages;
    int runs = 0;
    for (const auto& c : log.calls) {
      if (c.rfind("Message ", 0) == 0) messages.push_back(c);
      runs += c == "ProcessNewVariant";
    }
    EXPECT_EQ(runs, 1);
    // Rows with a modal dialog open or with E_ABORT expect no message.
    EXPECT_EQ(messages, row.messages) << std::hex << row.result;
    EXPECT_EQ(app.IsGenerationRunning(), 0);
  }
}

TEST_F(Frames, FailedPrintJobsAreShownOneNoticeEachInOrder) {
  VlxPrinterQueue queue;
  ConvertDXAppTestAccess::SetPrinterQueue(app, &queue);
  // The code 0x81000002 checks that a result outside the common set is printed as its hex digits.
  FailingJob first("first.tif", E_FAIL), second("second.tif", static_cast<HRESULT>(0x81000002));
  ASSERT_EQ(queue.AddTask(&first, nullptr), S_OK);
  ASSERT_EQ(queue.AddTask(&second, nullptr), S_OK);
  // Both jobs have run and failed before the frame drains the queue's errors.
  queue.WaitUntilEmpty();
  app.OnFrameMove();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"Notice Print first.tif failed 80004005 3s",
                                                  "Notice Print second.tif failed 81000002 3s"}));
  // The one frame consumed all of the errors.
  EXPECT_EQ(queue.HasErrors(), 0);
}

}  // namespace
