#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

// Something that can be locked and knows whether the calling thread holds it.
class Lockable {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // 1 when the calling thread holds the lock, else 0.
    virtual int IsHeldByCaller() = 0;
    virtual ~Lockable() = default;
};

// A recursive lock that knows its owner. The owner may take it again and must release it
// as often as it took it.
class CriticalSection : public Lockable {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() override;
    void Unlock() override;
    int IsHeldByCaller() override;

private:
    std::recursive_mutex mutex_;
    // Read by any thread in IsHeldByCaller, written only by the holder.
    std::atomic<std::thread::id> owner_{};
    int32_t depth_ = 0;
};

// Holds a lock for its scope and can release and retake it inside the scope.
class ScopedLock {
public:
    explicit ScopedLock(Lockable& lock);
    // Releases the lock as often as this guard holds it.
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    // Takes the lock once more.
    void Relock();
    // Releases one hold of this guard; nothing when it holds none.
    void UnlockOnce();

private:
    Lockable& lock_;
    int32_t count_ = 0;
};

// An event that threads wait for.
class EventBase {
public:
    virtual void Set() = 0;
    virtual void Reset() = 0;
    // Waits up to `ms` milliseconds (0: without limit). Returns 0 when the event came,
    // 1 on time-out, 2 on failure.
    virtual int Wait(uint32_t ms) = 0;
    virtual ~EventBase() = default;
};

// An auto-reset event with a readable signalled flag. A successful wait consumes the
// event but leaves the flag: the flag stays 1 from Set until Reset.
class SyncEvent : public EventBase {
public:
    SyncEvent() = default;
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void Set() override;
    void Reset() override;
    int Wait(uint32_t ms) override;
    // The signalled flag: 1 from Set until Reset.
    int IsSet();

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool eventSignalled_ = false;  // the auto-reset event, consumed by a wait
    bool flag_ = false;            // the readable flag
};

// A thread with a cooperative stop protocol. A derived class supplies Run and stops the
// thread at the start of its own destructor, before its members go.
class WorkerThread {
public:
    WorkerThread() = default;
    // Stops and joins the thread.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // The thread body; empty in the base. It tests ShouldRun (or waits with WaitStop) often.
    virtual void Run();
    // Ends and joins a previous thread, then starts a new one. Returns 0, or -1 when no
    // thread could be made, the previous one could not be joined, or the caller is the
    // worker itself.
    virtual int Start();
    // Asks the thread to end and joins it. Returns 0 (stopped and joined, or no thread),
    // 1 (the join failed) or 2 (called on the worker itself: stop requested, nothing joined).
    virtual int Stop();
    // Asks the thread to end without waiting.
    virtual void RequestStop();
    // Waits up to `ms` milliseconds (0: without limit) for a stop request. Returns 1 when
    // one came, else 0.
    virtual int WaitStop(uint32_t ms);
    // 1 while the thread is inside Run.
    virtual int IsRunning();
    // 1 until a stop is requested; stays 0 until the next Start.
    virtual int ShouldRun();

private:
    static void* ThreadProc(void* object);
    // 1 when the calling thread is this object's worker.
    bool OnWorker() const;

    CriticalSection lock_;
    SyncEvent stopEvent_;
    pthread_t thread_{};          // valid while hasThread_ (guarded by lock_)
    bool hasThread_ = false;
    std::atomic<int32_t> running_{0};
};

// Creates one shared object on first use under a lock and deletes it at program end.
// Every access takes the lock.
template <class T>
class LockedHolder {
public:
    LockedHolder() = default;
    virtual ~LockedHolder() { ReleaseInstance(); }
    LockedHolder(const LockedHolder&) = delete;
    LockedHolder& operator=(const LockedHolder&) = delete;

    // The instance, created on first use; null only when it could not be allocated.
    T* GetInstance() {
        ScopedLock guard(lock_);
        if (!instance_) instance_.reset(new (std::nothrow) T());
        return instance_.get();
    }
    // Deletes the instance; the next access creates a new one.
    virtual void ReleaseInstance() {
        ScopedLock guard(lock_);
        instance_.reset();
    }

private:
    std::unique_ptr<T> instance_;
    CriticalSection lock_;
};
