#pragma once
// Work split over two threads: for a run of system calls on independent items (a port probe
// each, a descriptor's link each), or two independent reads, which the kernel then serves
// side by side.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

// Calls First() on this thread and Second() on a thread of its own, and returns when both
// are done. Without a thread to be had, this thread does both. Each must only touch what
// it owns.
template <typename TFirst, typename TSecond> void BothAtOnce(const TFirst& First, const TSecond& Second)
{
    std::thread helper;
    try {
        helper = std::thread([&Second] { Second(); });
    } catch (const std::system_error&) {
        Second();
    }
    First();
    if (helper.joinable())
        helper.join();
}

// Calls Work(From, To) for pieces of [0, Count) in turn, taken by this thread and by a
// thread of its own as each is free, so that neither waits for the other when some items
// take longer; returns when all are done. Work must only touch what its own piece owns.
template <typename TWork> void OnTwoThreads(std::size_t Count, const TWork& Work)
{
    constexpr std::size_t Piece = 128;
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(Piece, std::memory_order_relaxed);
            if (from >= Count)
                return;
            Work(from, std::min(Count, from + Piece));
        }
    };
    if (Count <= Piece)
        Work(std::size_t{0}, Count);
    else
        BothAtOnce(take, take);
}
