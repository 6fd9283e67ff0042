// Work spread over threads, its results taken in order: what a batch of tracks needs to use
// every core and still say and write everything as one worker would.
#pragma once

#include <cstddef>
#include <functional>

// The processors this process may run on; at least 1.
int ProcessorCount();

// How many items a worker takes, and tells done, at a time: many small items then cost the
// threads little talk, and blocks stay small beside the batch (at most 16, at least 1, an eighth
// of each worker's share), so that the workers end together.
inline std::size_t WorkerBlock(std::size_t items, int workers) {
  const std::size_t share = items / (8 * static_cast<std::size_t>(workers > 0 ? workers : 1));
  return share < 1 ? 1 : share > 16 ? 16 : share;
}

// How many threads a batch starts: none for one worker or one item (all runs on the calling
// thread), otherwise one a worker, no more than there are items.
inline std::size_t WorkerThreads(int workers, std::size_t items) {
  if (workers <= 1 || items <= 1) return 0;
  return static_cast<std::size_t>(workers) < items ? static_cast<std::size_t>(workers) : items;
}

// Runs work(worker, item) for every item from 0 to items-1 on `workers` threads (worker 0 to
// workers-1; each takes the next WorkerBlock items not yet taken), and calls finished(item) on the
// calling thread for every item in order, as soon as it and every item before it are done. One
// worker, or threads that cannot be made at all, run everything on the calling thread; threads
// that cannot all be made leave the items to those that were. The signals that end the process
// (Ctrl+C and the like) reach the calling thread only. work must not throw.
void RunWorkersInOrder(int workers, std::size_t items,
                       const std::function<void(int worker, std::size_t item)>& work,
                       const std::function<void(std::size_t item)>& finished);
