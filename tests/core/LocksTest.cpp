/*
 * Exercises locks, an event, worker threads, a lazily created holder and the log file accessor,
 * mostly with real threads. Results cross threads through atomics or are read after a join, and
 * WaitFor polls for states that a worker reaches in its own time. A worker's Start runs Run on a
 * new thread, and Stop requests the end and joins it. Derived workers call Stop in their own
 * destructor, while Run and the members it uses still exist.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/Locks.h"
#include "core/LogFile.h"
#include "core/Paths.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The thread is joined before the return, so a plain int can carry the answer; -1 would show that
// it was never written.
int HeldOnAnotherThread(CriticalSection& cs) {
    int held = -1;
    std::thread([&] { held = cs.IsHeldByCaller(); }).join();
    return held;
}

// Two locks need two unlocks. The other thread blocks in Lock as long as one level is left, so
// otherHolds stays 0 until the second release.
TEST(CriticalSection, RecursiveAndOwnedAcrossThreads) {
    CriticalSection cs;
    EXPECT_EQ(cs.IsHeldByCaller(), 0);
    cs.Lock();
    cs.Lock();
    EXPECT_EQ(cs.IsHeldByCaller(), 1);
    EXPECT_EQ(HeldOnAnotherThread(cs), 0);

    std::atomic<int> otherHolds{0};
    std::thread other([&] {
        cs.Lock();
        otherHolds = cs.IsHeldByCaller();
        cs.Unlock();
    });
    cs.Unlock();
    EXPECT_EQ(cs.IsHeldByCaller(), 1) << "still held once";
    // Gives the other thread time to reach its Lock, so that a lock which let it in too early
    // would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(otherHolds.load(), 0) << "the other thread waits for the second release";
    // This release has to come before the join, or each thread would wait for the other.
    cs.Unlock();
    other.join();
    EXPECT_EQ(otherHolds.load(), 1);
    EXPECT_EQ(cs.IsHeldByCaller(), 0);
}

// Counts the holds a guard takes and gives back.
class CountingLock : public Lockable {
public:
    void Lock() override { ++depth; }
    void Unlock() override { --depth; }
    int IsHeldByCaller() override { return depth > 0; }
    // A value below zero would mean that a guard gave back more than it took.
    int depth = 0;
};

// The guard keeps its own count: the constructor takes one hold, Relock adds one, UnlockOnce gives
// one back, and the destructor returns what is left.
TEST(ScopedLock, CountsItsOwnHolds) {
    CountingLock lock;
    {
        ScopedLock guard(lock);
        EXPECT_EQ(lock.depth, 1);
        guard.Relock();
        EXPECT_EQ(lock.depth, 2);
        guard.UnlockOnce();
        guard.UnlockOnce();
        guard.UnlockOnce();  // holds none: nothing
        EXPECT_EQ(lock.depth, 0);
    }
    EXPECT_EQ(lock.depth, 0) << "the destructor releases nothing more";
    {
        ScopedLock guard(lock);
        guard.Relock();
    }
    EXPECT_EQ(lock.depth, 0) << "the destructor releases every hold";
}

// Wait returns 0 when the event came and 1 on a timeout. IsSet reads a flag that a wait leaves
// alone, while Reset clears both the flag and the event.
TEST(SyncEvent, WaitTimeoutAndFlag) {
    SyncEvent event;
    auto start = Clock::now();
    EXPECT_EQ(event.Wait(20), 1);
    // One millisecond under the requested wait leaves room for timer rounding.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(19));
    EXPECT_EQ(event.IsSet(), 0);

    // Wait(0) waits without limit until another thread sets the event.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        event.Set();
    });
    EXPECT_EQ(event.Wait(0), 0);
    setter.join();
    EXPECT_EQ(event.IsSet(), 1) << "a wait consumes the event, not the flag";
    EXPECT_EQ(event.Wait(5), 1) << "auto-reset: the event came once";
    event.Set();
    event.Reset();
    EXPECT_EQ(event.IsSet(), 0);
    EXPECT_EQ(event.Wait(5), 1);
}

// A worker whose body polls for a stop, optionally doing one thing first.
class TestWorker : public WorkerThread {
public:
    enum class Body { Poll, StopItself, StartItself, WaitForStopThenStopItself };
    explicit TestWorker(Body body = Body::Poll) : body_(body) {}
    // In the base destructor it would be too late: body_ and the atomics would be gone while Run
    // could still be using them.
    ~TestWorker() override { Stop(); }

    void Run() override {
        // Counts bodies that run at the same moment; more than one would mean that Start did not
        // wait for the old thread.
        const int active = ++active_;
        if (active > maxActive) maxActive = active;
        switch (body_) {
        case Body::Poll:
            // Ends on the wait that takes the stop event, so the event is always consumed.
            while (!WaitStop(1)) {
            }
            break;
        case Body::StopItself:
            // A thread cannot join itself, so here Stop leaves the request and returns 2, and
            // ShouldRun is already 0 on the next line.
            selfResult = Stop();
            sawStop = !ShouldRun();
            break;
        case Body::StartItself:
            // Start joins the previous thread first, which here would be the caller itself, so it
            // refuses with -1.
            selfResult = Start();
            break;
        case Body::WaitForStopThenStopItself:
            while (ShouldRun()) WaitStop(1);
            // The main thread is joining this worker from inside Start and holds the lock.
            selfResult = Stop();
            break;
        }
        // Raised after the switch, so a test that sees the new count also sees selfResult and
        // sawStop written.
        ++bodies;
        --active_;
    }

    std::atomic<int> bodies{0};
    std::atomic<int> maxActive{0};
    // Starts at a value that no test expects, so a call that was never made stands out.
    std::atomic<int> selfResult{-100};
    std::atomic<bool> sawStop{false};

private:
    Body body_;
    std::atomic<int> active_{0};
};

// Gives up after ten seconds without reporting it; the checks that follow then fail instead of the
// test hanging.
void WaitFor(const std::function<bool()>& done) {
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(WorkerThread, StartStopAndJoin) {
    TestWorker worker;
    EXPECT_EQ(worker.Stop(), 0) << "no thread";
    ASSERT_EQ(worker.Start(), 0);
    WaitFor([&] { return worker.IsRunning() == 1; });
    EXPECT_EQ(worker.IsRunning(), 1);
    EXPECT_EQ(worker.ShouldRun(), 1);
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_EQ(worker.IsRunning(), 0) << "joined";
    EXPECT_EQ(worker.bodies.load(), 1);
    EXPECT_EQ(worker.ShouldRun(), 0) << "the request stays until the next start";
    // For WaitStop 0 means that no stop came, the reverse of SyncEvent::Wait, where 0 means that
    // the event came.
    EXPECT_EQ(worker.WaitStop(5), 0) << "the stop event was consumed";
}

// The second Start stops and joins the first thread, then clears the request, so ShouldRun is 1
// again for the new body.
TEST(WorkerThread, StartTwiceJoinsTheFirstThread) {
    TestWorker worker;
    ASSERT_EQ(worker.Start(), 0);
    ASSERT_EQ(worker.Start(), 0);
    EXPECT_EQ(worker.bodies.load(), 1) << "the first body ended before the second start returned";
    EXPECT_EQ(worker.ShouldRun(), 1);
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_EQ(worker.bodies.load(), 2);
    EXPECT_EQ(worker.maxActive.load(), 1);
}

TEST(WorkerThread, CallsFromTheWorkerItself) {
    struct Case {
        const char* name;
        TestWorker::Body body;
        int wantSelfResult;
        bool wantSawStop;  // the body saw its own stop request
    };
    const Case cases[] = {
        {"stop on the worker requests and returns 2", TestWorker::Body::StopItself, 2, true},
        {"start on the worker is refused", TestWorker::Body::StartItself, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorker worker(c.body);
        ASSERT_EQ(worker.Start(), 0);
        // Lets the body end by itself, so that the Stop below meets a finished thread.
        WaitFor([&] { return worker.bodies.load() == 1; });
        EXPECT_EQ(worker.selfResult.load(), c.wantSelfResult);
        EXPECT_EQ(worker.sawStop.load(), c.wantSawStop);
        EXPECT_EQ(worker.Stop(), 0) << "the finished thread is joined at once";
        EXPECT_EQ(worker.maxActive.load(), 1);
    }
}

// Start holds the lock while it joins the first body, and that body calls Stop. If Stop waited for
// the lock on the worker's own thread, neither side could go on.
TEST(WorkerThread, WorkerStoppingItselfWhileStartJoinsIt) {
    TestWorker worker(TestWorker::Body::WaitForStopThenStopItself);
    ASSERT_EQ(worker.Start(), 0);
    WaitFor([&] { return worker.IsRunning() == 1; });
    ASSERT_EQ(worker.Start(), 0);  // joins the first body, which calls Stop on itself
    EXPECT_EQ(worker.bodies.load(), 1);
    EXPECT_EQ(worker.selfResult.load(), 2);
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_EQ(worker.bodies.load(), 2);
}

TEST(WorkerThread, DestructionWaitsForTheBody) {
    // A body that takes a while to wind down after the stop request.
    class Slow : public WorkerThread {
    public:
        explicit Slow(std::atomic<bool>& done) : done_(done) {}
        ~Slow() override { Stop(); }
        void Run() override {
            while (ShouldRun()) WaitStop(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done_ = true;
        }

    private:
        std::atomic<bool>& done_;
    };
    // Declared outside the block, so it outlives the worker that writes to it through a reference.
    std::atomic<bool> bodyReturned{false};
    {
        Slow worker(bodyReturned);
        ASSERT_EQ(worker.Start(), 0);
        WaitFor([&] { return worker.IsRunning() == 1; });
    }
    // The block's end destroyed the worker; the flag is sure to be set only if the destructor
    // waited out the 20 millisecond sleep.
    EXPECT_TRUE(bodyReturned.load());
}

struct Counted {
    Counted() { ++made; }
    static inline std::atomic<int> made{0};
};

// Eight threads ask at once. The first to get in constructs the object and the others receive the
// same pointer.
TEST(LockedHolder, CreatesOneInstanceOnFirstUse) {
    LockedHolder<Counted> holder;
    Counted::made = 0;
    // Each thread writes its own slot, so the vector needs no lock, and the joins make the writes
    // visible here.
    std::vector<Counted*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = holder.GetInstance(); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Counted::made.load(), 1);
    for (Counted* c : seen) EXPECT_EQ(c, seen[0]);
    holder.ReleaseInstance();
    EXPECT_NE(holder.GetInstance(), nullptr);
    // After the release the next request builds a second object.
    EXPECT_EQ(Counted::made.load(), 2);
}

TEST(LogFile, DeletesTheLogInTheProgramFolder) {
    TempDir dir;
    // Redirects the program folder first, so DeleteFile removes this log.txt and not one beside
    // the test program.
    ScopedProgramFolder folder(dir);
    dir.Write("log.txt", "old");
    LogFile* log = GetLogFile();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(GetLogFile(), log);
    EXPECT_EQ(log->DeleteFile(), 1);
    EXPECT_FALSE(dir.Exists("log.txt"));
    EXPECT_EQ(log->DeleteFile(), 0);
}

}  // namespace
