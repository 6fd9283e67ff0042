#include "platform/workers.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

int ProcessorCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void RunWorkersInOrder(int workers, std::size_t items,
                       const std::function<void(int worker, std::size_t item)>& work,
                       const std::function<void(std::size_t item)>& finished) {
  const std::size_t block = WorkerBlock(items, workers);
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable doneChanged;
  std::vector<bool> done(items, false);
  auto run = [&](int worker) {
    for (std::size_t first; (first = next.fetch_add(block)) < items;) {
      const std::size_t end = std::min(items, first + block);
      for (std::size_t item = first; item < end; ++item) work(worker, item);
      {
        std::lock_guard<std::mutex> held(lock);
        for (std::size_t item = first; item < end; ++item) done[item] = true;
      }
      doneChanged.notify_one();
    }
  };
  // The threads start with every signal blocked, so that a signal that ends the process is
  // handled on this thread, never in the middle of a worker's step.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::vector<std::thread> threads;
  const std::size_t count = WorkerThreads(workers, items);
  try {
    threads.reserve(count);
    for (std::size_t worker = 0; worker < count; ++worker) {
      threads.emplace_back(run, static_cast<int>(worker));
    }
  } catch (const std::system_error&) {
    // No more threads to be had: those already made take every item between them.
  } catch (const std::bad_alloc&) {
    // Nor memory for another: the same.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (threads.empty()) {
    // One worker, or no thread could be made: everything here.
    for (std::size_t item = 0; item < items; ++item) {
      work(0, item);
      finished(item);
    }
    return;
  }
  for (std::size_t item = 0; item < items; ++item) {
    {
      std::unique_lock<std::mutex> held(lock);
      doneChanged.wait(held, [&] { return static_cast<bool>(done[item]); });
    }
    finished(item);
  }
  for (std::thread& thread : threads) thread.join();
}
