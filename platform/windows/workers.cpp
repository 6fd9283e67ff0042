/*
 * Counts the processors open to this process, and spreads numbered items over threads while the
 * calling thread reports them finished in rising order. Threads claim blocks of items from a
 * shared counter and mark them done under a lock; the caller waits on those marks, so work may end
 * out of order but its reports never do. Without any thread, the caller does both in turn.
 */
#include "platform/workers.h"

#include <windows.h>

#include <atomic>
#include <vector>

int ProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    // Each step clears the lowest set bit, so a mask of binary 1011 takes three steps and counts
    // 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

namespace {

// What the threads share.
struct Batch {
  std::size_t items;
  std::size_t block;  // items taken, and told done, at a time
  const std::function<void(int, std::size_t)>* work;
  std::atomic<std::size_t> next{0};
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE doneChanged;
  std::vector<char> done;
};

struct Worker {
  Batch* batch;
  int index;
};

DWORD WINAPI RunWorker(void* parameter) {
  const Worker& worker = *static_cast<const Worker*>(parameter);
  Batch& batch = *worker.batch;
  // The atomic add gives each block to one thread. With 10 items in blocks of 4, the claims start
  // at 0, 4 and 8, the last cut to end at 10; a claim at 12 ends the loop.
  for (std::size_t first; (first = batch.next.fetch_add(batch.block)) < batch.items;) {
    const std::size_t end = first + batch.block < batch.items ? first + batch.block : batch.items;
    for (std::size_t item = first; item < end; ++item) (*batch.work)(worker.index, item);
    EnterCriticalSection(&batch.lock);
    for (std::size_t item = first; item < end; ++item) batch.done[item] = 1;
    LeaveCriticalSection(&batch.lock);
    // Waking one is enough, as only the calling thread waits here.
    WakeConditionVariable(&batch.doneChanged);
  }
  return 0;
}

}  // namespace

void RunWorkersInOrder(int workers, std::size_t items,
                       const std::function<void(int worker, std::size_t item)>& work,
                       const std::function<void(std::size_t item)>& finished) {
  Batch batch;
  batch.items = items;
  batch.work = &work;
  batch.done.assign(items, 0);
  batch.block = WorkerBlock(items, workers);
  InitializeCriticalSection(&batch.lock);
  InitializeConditionVariable(&batch.doneChanged);
  const std::size_t count = WorkerThreads(workers, items);
  std::vector<Worker> parameters(count);
  std::vector<HANDLE> threads;
  threads.reserve(count);  // no thread is left running when the memory runs out here
  for (std::size_t i = 0; i < count; ++i) {
    parameters[i] = Worker{&batch, static_cast<int>(i)};
    HANDLE thread = CreateThread(nullptr, 0, RunWorker, &parameters[i], 0, nullptr);
    // A thread that could not be made leaves no gap: the others claim its share from the counter.
    if (thread != nullptr) threads.push_back(thread);
  }
  if (threads.empty()) {
    // One worker, or no thread could be made: everything here.
    DeleteCriticalSection(&batch.lock);
    for (std::size_t item = 0; item < items; ++item) {
      work(0, item);
      finished(item);
    }
    return;
  }
  for (std::size_t item = 0; item < items; ++item) {
    EnterCriticalSection(&batch.lock);
    while (!batch.done[item]) SleepConditionVariableCS(&batch.doneChanged, &batch.lock, INFINITE);
    // Released before the report, so that a slow one does not keep workers from marking their
    // blocks.
    LeaveCriticalSection(&batch.lock);
    finished(item);
  }
  // At most MAXIMUM_WAIT_OBJECTS at a time.
  for (std::size_t at = 0; at < threads.size(); at += MAXIMUM_WAIT_OBJECTS) {
    // The threads use the batch and parameters on this stack, so all must end before the return.
    const std::size_t left = threads.size() - at;
    WaitForMultipleObjects(
        static_cast<DWORD>(left < MAXIMUM_WAIT_OBJECTS ? left : MAXIMUM_WAIT_OBJECTS),
        threads.data() + at, TRUE, INFINITE);
  }
  for (HANDLE thread : threads) CloseHandle(thread);
  DeleteCriticalSection(&batch.lock);
}
