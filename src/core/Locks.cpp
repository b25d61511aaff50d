#include "core/Locks.h"

#include <chrono>

namespace {

// The WorkerThread whose body runs on this thread, if any.
thread_local const WorkerThread* t_currentWorker = nullptr;

}  // namespace

void CriticalSection::Lock() {
    mutex_.lock();
    owner_.store(std::this_thread::get_id());
    ++depth_;
}

void CriticalSection::Unlock() {
    if (--depth_ == 0) owner_.store(std::thread::id());
    mutex_.unlock();
}

int CriticalSection::IsHeldByCaller() { return owner_.load() == std::this_thread::get_id() ? 1 : 0; }

ScopedLock::ScopedLock(Lockable& lock) : lock_(lock) { Relock(); }

ScopedLock::~ScopedLock() {
    while (count_ > 0) UnlockOnce();
}

void ScopedLock::Relock() {
    lock_.Lock();
    ++count_;
}

void ScopedLock::UnlockOnce() {
    if (count_ <= 0) return;
    --count_;
    lock_.Unlock();
}

void SyncEvent::Set() {
    std::lock_guard<std::mutex> guard(mutex_);
    flag_ = true;
    eventSignalled_ = true;
    cond_.notify_one();
}

void SyncEvent::Reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    flag_ = false;
    eventSignalled_ = false;
}

int SyncEvent::Wait(uint32_t ms) {
    std::unique_lock<std::mutex> guard(mutex_);
    auto signalled = [this] { return eventSignalled_; };
    if (ms == 0) {
        cond_.wait(guard, signalled);
    } else if (!cond_.wait_for(guard, std::chrono::milliseconds(ms), signalled)) {
        return 1;
    }
    eventSignalled_ = false;
    return 0;
}

int SyncEvent::IsSet() {
    std::lock_guard<std::mutex> guard(mutex_);
    return flag_ ? 1 : 0;
}

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::Run() {}

bool WorkerThread::OnWorker() const { return t_currentWorker == this; }

int WorkerThread::Start() {
    // The worker cannot replace itself: it would have to join its own thread.
    if (OnWorker()) return -1;
    ScopedLock guard(lock_);
    if (Stop() != 0) return -1;
    stopEvent_.Reset();
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &WorkerThread::ThreadProc, this) != 0) return -1;
    thread_ = thread;
    hasThread_ = true;
    return 0;
}

void WorkerThread::RequestStop() {
    // The event guards itself. Taking our lock here could deadlock: the main thread may
    // hold it while it joins this worker inside Start.
    stopEvent_.Set();
}

int WorkerThread::Stop() {
    // The worker never takes our lock, so a join on the main thread cannot wait on it.
    if (OnWorker()) {
        RequestStop();
        return 2;
    }
    ScopedLock guard(lock_);
    RequestStop();
    if (!hasThread_) return 0;
    pthread_t thread = thread_;
    hasThread_ = false;
    guard.UnlockOnce();
    const int result = pthread_join(thread, nullptr);
    guard.Relock();
    return result == 0 ? 0 : 1;
}

int WorkerThread::WaitStop(uint32_t ms) { return stopEvent_.Wait(ms) == 0 ? 1 : 0; }

int WorkerThread::IsRunning() { return running_.load(); }

int WorkerThread::ShouldRun() { return stopEvent_.IsSet() ? 0 : 1; }

void* WorkerThread::ThreadProc(void* object) {
    auto* worker = static_cast<WorkerThread*>(object);
    if (!worker) return nullptr;
    t_currentWorker = worker;
    worker->running_.store(1);
    worker->Run();
    worker->running_.store(0);
    t_currentWorker = nullptr;
    return nullptr;
}
