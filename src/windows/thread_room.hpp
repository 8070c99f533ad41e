// SPDX-License-Identifier: MIT
// Room a thread keeps from one window to the next, where the platform allows it.
#pragma once

// A thread's windows reuse their room (vectors of the same sizes every time), declared
// `PRICE_CORRELATION_THREAD_ROOM std::vector<double> room;`. On Windows, mingw-w64's
// runtime was seen to free such a thread_local vector's memory at the end of the
// engine's threads with a bad pointer (1 run in 4 under Wine at 8 threads, in its
// threads' key cleanup): there each call has room of its own.
#if defined(_WIN32)
#define PRICE_CORRELATION_THREAD_ROOM
#else
#define PRICE_CORRELATION_THREAD_ROOM thread_local
#endif
