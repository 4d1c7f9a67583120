#pragma once
// Work split over two threads: for a run of system calls on independent items (a port probe
// each, a descriptor's link each), which the kernel then serves side by side.
#include <cstddef>
#include <system_error>
#include <thread>

// Calls Work(From, To) for the two halves of [0, Count): the second half on a thread of its
// own, the first on this one, and returns when both are done. Without a thread to be had,
// this thread does both. Work must only touch what its own half owns.
template <typename TWork> void InTwoHalves(std::size_t Count, const TWork& Work)
{
    const std::size_t half = Count / 2;
    std::thread helper;
    try {
        helper = std::thread([&Work, half, Count] { Work(half, Count); });
    } catch (const std::system_error&) {
        Work(half, Count);
    }
    Work(std::size_t{0}, half);
    if (helper.joinable())
        helper.join();
}
