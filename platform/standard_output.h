// Standard output for a program that must never wait for it: a window, whose messages would
// stop while a reader of its output does not read.
#pragma once

#include <cstddef>

// Writes as much of the bytes as standard output takes right now, without waiting; returns how
// many it took. Output that is gone or failed (a closed pipe, a full disk, no standard output
// at all) takes everything: those bytes are lost.
std::size_t TryWriteStandardOutput(const char* bytes, std::size_t size);

// Waits at most timeoutMs until standard output can take more and has written out what it
// took; false when the time ran out first.
bool StandardOutputReady(int timeoutMs);
