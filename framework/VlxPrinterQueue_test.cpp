/*
 * Tests VlxPrinterQueue with TestTask jobs that write what happens to them into a shared Journal:
 * the order they execute in, on which thread, and which queued copies get deleted or see device
 * passes. A Gate holds one job inside Execute so that the test can inspect the queue while the job
 * runs. kPrinter is a dummy printer pointer that CreateQueuedCopy only compares. The tests cover
 * ordering, the running job counting as queued, error records for negative results, appends racing
 * the worker's wait, and a refused copy.
 */
#include "framework/VlxPrinterQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the test tasks report, shared between the test and the worker.
struct Journal {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> executed;  // names in the order Execute ran
  // One id for each Execute, in the same order as executed.
  std::vector<std::thread::id> threads;
  // Only queued copies note their deletion, so the test's originals never appear here.
  std::vector<std::string> deleted;
  std::vector<std::string> lost, reset;
  // Counts CreateQueuedCopy calls; read under lock.
  int copies = 0;

  void Note(std::vector<std::string>& list, const std::string& name) {
    std::lock_guard<std::mutex> g(lock);
    list.push_back(name);
    changed.notify_all();
  }
  // Returns a copy taken under the lock, so the test can compare it while the worker may still be
  // writing.
  std::vector<std::string> Get(std::vector<std::string>& list) {
    std::lock_guard<std::mutex> g(lock);
    return list;
  }
};

// Released by the test: a task waits on it inside Execute.
struct Gate {
  std::mutex lock;
  std::condition_variable cv;
  bool entered = false;
  bool open = false;
  // Marks entry and wakes WaitEntered, then blocks the calling worker until Open; both conditions
  // share one cv, so every change uses notify_all.
  void Enter() {
    std::unique_lock<std::mutex> g(lock);
    entered = true;
    cv.notify_all();
    cv.wait(g, [&] { return open; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> g(lock);
    cv.wait(g, [&] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> g(lock);
    open = true;
    cv.notify_all();
  }
};

class TestTask : public VlxPrinterQueue::Task {
 public:
  // queued is false for tasks the test builds and true only for copies from CreateQueuedCopy;
  // Execute expects it true.
  TestTask(Journal* j, std::string name, HRESULT result, Gate* gate = nullptr, bool queued = false)
      : m_j(j), m_name(std::move(name)), m_result(result), m_gate(gate), m_queued(queued) {}
  ~TestTask() override {
    if (m_queued) m_j->Note(m_j->deleted, m_name);
  }
  const char* GetName() override { return m_name.c_str(); }
  HRESULT Execute() override {
    EXPECT_TRUE(m_queued) << "only queued copies run";
    if (m_gate) m_gate->Enter();
    {
      std::lock_guard<std::mutex> g(m_j->lock);
      m_j->threads.push_back(std::this_thread::get_id());
    }
    m_j->Note(m_j->executed, m_name);
    return m_result;
  }
  Task* CreateQueuedCopy(VlxPrinter::Printer* printer) override {
    EXPECT_EQ(printer, reinterpret_cast<VlxPrinter::Printer*>(0x1234));
    {
      std::lock_guard<std::mutex> g(m_j->lock);
      ++m_j->copies;
    }
    // The copy shares the journal and gate, so a gated original yields a gated copy.
    return new TestTask(m_j, m_name, m_result, m_gate, true);
  }
  HRESULT OnLostDevice() override {
    m_j->Note(m_j->lost, m_name);
    return S_OK;
  }
  HRESULT OnResetDevice() override {
    m_j->Note(m_j->reset, m_name);
    return S_OK;
  }

 private:
  Journal* m_j;
  std::string m_name;
  HRESULT m_result;
  Gate* m_gate;
  bool m_queued;
};

auto* const kPrinter = reinterpret_cast<VlxPrinter::Printer*>(0x1234);

TEST(VlxPrinterQueue, RunsCopiesInOrderOnItsWorkerAndDeletesThem) {
  Journal j;
  VlxPrinterQueue queue;
  // The later checks assume a worker started; without one AddTask would return E_FAIL.
  ASSERT_TRUE(queue.IsRunning());
  std::vector<std::unique_ptr<TestTask>> originals;
  for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"}) {
    originals.push_back(std::make_unique<TestTask>(&j, name, S_OK));
    EXPECT_EQ(queue.AddTask(originals.back().get(), kPrinter), S_OK);
  }
  EXPECT_EQ(queue.WaitUntilEmpty(), S_OK);
  EXPECT_EQ(queue.GetTaskCount(), 0);
  EXPECT_EQ(j.Get(j.executed), (std::vector<std::string>{"a.tif", "b.tif", "c.tif", "d.tif"}));
  EXPECT_EQ(j.copies, 4);
  std::lock_guard<std::mutex> g(j.lock);
  // Every Execute ran on one thread, and that thread is not the test's.
  for (std::thread::id t : j.threads) {
    EXPECT_NE(t, std::this_thread::get_id());
    EXPECT_EQ(t, j.threads.front()) << "one worker";
  }
  // Deleting a copy happens right after its Execute returns, so by now...
  EXPECT_EQ(j.deleted, j.executed);
  EXPECT_EQ(queue.HasErrors(), 0);
}

TEST(VlxPrinterQueue, TheRunningJobCountsAndIsQueuedUntilItHasFinished) {
  Journal j;
  Gate gate;
  VlxPrinterQueue queue;
  TestTask slow(&j, "Result.TIF", S_OK, &gate);
  TestTask next(&j, "next.tif", S_OK);
  ASSERT_EQ(queue.AddTask(&slow, kPrinter), S_OK);
  // From here the copy is blocked inside Execute until gate.Open.
  gate.WaitEntered();
  EXPECT_EQ(queue.GetTaskCount(), 1);
  EXPECT_EQ(queue.IsTaskQueued("Result.TIF"), 1);
  EXPECT_EQ(queue.IsTaskQueued("result.tif"), 1) << "names compare without case";
  EXPECT_EQ(queue.IsTaskQueued("other.tif"), 0);
  EXPECT_EQ(queue.IsTaskQueued(nullptr), 0);
  // The lock is free while a job runs: adding and device passes work.
  ASSERT_EQ(queue.AddTask(&next, kPrinter), S_OK);
  EXPECT_EQ(queue.GetTaskCount(), 2);
  queue.OnLostDevice();
  queue.OnResetDevice();
  EXPECT_EQ(j.Get(j.lost), (std::vector<std::string>{"Result.TIF", "next.tif"}));
  EXPECT_EQ(j.Get(j.reset), (std::vector<std::string>{"Result.TIF", "next.tif"}));
  EXPECT_TRUE(j.Get(j.executed).empty());

  std::atomic<bool> waited{false};
  // WaitUntilEmpty only polls. It runs on another thread because this thread must open the gate.
  std::thread waiter([&] {
    queue.WaitUntilEmpty();
    waited = true;
  });
  gate.Open();
  waiter.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(j.Get(j.executed), (std::vector<std::string>{"Result.TIF", "next.tif"}));
  EXPECT_EQ(queue.IsTaskQueued("result.tif"), 0);
}

TEST(VlxPrinterQueue, FailedJobsBecomeErrorRecordsInOrder) {
  Journal j;
  VlxPrinterQueue queue;
  const HRESULT noDc = MakeResult(0x81000001);
  // a returns a negative custom code and c E_OUTOFMEMORY, so both fail; b's S_FALSE is positive
  // and d's S_OK is zero, so both succeed.
  TestTask a(&j, "a", noDc), b(&j, "b", S_FALSE), c(&j, "c", E_OUTOFMEMORY), d(&j, "d", S_OK);
  for (TestTask* t : {&a, &b, &c, &d}) ASSERT_EQ(queue.AddTask(t, kPrinter), S_OK);
  queue.WaitUntilEmpty();
  // A positive result counts as success: its copy is gone like d's.
  EXPECT_EQ(j.Get(j.deleted), (std::vector<std::string>{"b", "d"}));
  ASSERT_EQ(queue.HasErrors(), 1);
  struct Expected {
    const char* name;
    HRESULT result;
  };
  // The copies of b and d are already deleted; each ReleaseTask below adds the popped task's name.
  std::size_t deletedBefore = 2;
  for (Expected e : {Expected{"a", noDc}, Expected{"c", E_OUTOFMEMORY}}) {
    ASSERT_EQ(queue.HasErrors(), 1);
    VlxPrinterQueue::Error* error = queue.PopError();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetTask()->GetName(), e.name);
    EXPECT_EQ(error->GetResult(), e.result);
    EXPECT_EQ(j.Get(j.deleted).size(), deletedBefore) << "the failed copy lives until ReleaseTask";
    error->ReleaseTask();
    EXPECT_EQ(error->GetTask(), nullptr);
    error->ReleaseTask();  // a second release does nothing
    EXPECT_EQ(j.Get(j.deleted).back(), e.name);
    ++deletedBefore;
    delete error;
  }
  EXPECT_EQ(queue.HasErrors(), 0);
  EXPECT_EQ(queue.PopError(), nullptr);
}

TEST(VlxPrinterQueue, TasksAddedWhileTheWorkerFinishesAreNotMissed) {
  // Many rounds of: one job running, two more added right as it ends. Each
  // round must print all three without a further AddTask.
  for (int round = 0; round < 200; ++round) {
    Journal j;
    Gate gate;
    VlxPrinterQueue queue;
    TestTask first(&j, "first", S_OK, &gate), second(&j, "second", S_OK),
        third(&j, "third", S_OK);
    ASSERT_EQ(queue.AddTask(&first, kPrinter), S_OK);
    gate.WaitEntered();
    // The opener lets the worker finish first while second and third may still be going in, so the
    // worker can reach its wait after SetEvent already ran. The auto-reset event stays set for
    // that wait, so the round finishes without a further AddTask.
    std::thread opener([&] { gate.Open(); });
    ASSERT_EQ(queue.AddTask(&second, kPrinter), S_OK);
    ASSERT_EQ(queue.AddTask(&third, kPrinter), S_OK);
    opener.join();
    queue.WaitUntilEmpty();
    ASSERT_EQ(j.Get(j.executed), (std::vector<std::string>{"first", "second", "third"}))
        << "round " << round;
  }
}

TEST(VlxPrinterQueue, AnIdleQueueStopsAtOnceAndRefusesNothingItCannotCopy) {
  Journal j;
  {
    // On scope exit the destructor sets m_stop and the event, which releases the idle worker's
    // wait.
    VlxPrinterQueue queue;
    class NoCopy : public TestTask {
     public:
      using TestTask::TestTask;
      // A null copy makes AddTask return E_OUTOFMEMORY and queue nothing.
      Task* CreateQueuedCopy(VlxPrinter::Printer*) override { return nullptr; }
    } nocopy(&j, "x", S_OK);
    EXPECT_EQ(queue.AddTask(&nocopy, kPrinter), E_OUTOFMEMORY);
    EXPECT_EQ(queue.AddTask(nullptr, kPrinter), E_POINTER);
    EXPECT_EQ(queue.GetTaskCount(), 0);
  }  // the destructor returns although the worker never had work
  EXPECT_TRUE(j.Get(j.executed).empty());
}

}  // namespace
