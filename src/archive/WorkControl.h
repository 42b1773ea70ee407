#pragma once

#include <atomic>
#include <cstdint>

// Progress and cancelling of long work done off the window's thread: the worker counts Done up
// to Total and stops early once Cancel is set (its result is then incomplete and thrown away).
struct TWorkControl
{
    std::atomic<bool> Cancel{false};
    std::atomic<int64_t> Done{0};
    std::atomic<int64_t> Total{0};
};
