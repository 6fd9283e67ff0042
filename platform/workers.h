// Work spread over threads, its results taken in order: what a batch of tracks needs to use
// every core and still say and write everything as one worker would.
#pragma once

#include <cstddef>
#include <functional>

// The processors this process may run on; at least 1.
int ProcessorCount();

// Runs work(worker, item) for every item from 0 to items-1 on `workers` threads (worker 0 to
// workers-1; each takes the next item not yet taken), and calls finished(item) on the calling
// thread for every item in order, as soon as it and every item before it are done. One worker
// runs everything on the calling thread. The signals that end the process (Ctrl+C and the like)
// reach the calling thread only. work must not throw.
void RunWorkersInOrder(int workers, std::size_t items,
                       const std::function<void(int worker, std::size_t item)>& work,
                       const std::function<void(std::size_t item)>& finished);
