// A test program that links test_allocator.cpp replaces operator new with
// one that counts what is allocated and can be told to fail:
// FailAllocationAfter(n) lets n allocations through and makes the next one
// throw std::bad_alloc, once. Sweeping n from
// 0 upward runs an operation with a failure at each of its allocations in
// turn, until it gets through without meeting one. Allocations that may
// answer null (the nothrow forms) are not failed: their callers go on
// without the memory and never see a failure.
#pragma once

#include <cstddef>

namespace zofrin::test {

// The allocation after the next `n` fails; -1 turns failing off. Only
// allocations of at least `smallest` bytes count: a test of a program that
// runs the toolkit's own code fails only its data's allocations, since the
// toolkit is not written to survive a failure of its own.
void FailAllocationAfter(long n, std::size_t smallest = 0);
// Only allocations for which `gate` answers true count and may fail (all of
// them when it is null). The gate runs inside operator new, so it must not
// allocate.
void SetFailingGate(bool (*gate)());
// Whether the armed failure happened since FailAllocationAfter.
bool AllocationFailed();
// Stops counting for a while, answering how many allocations were still to
// go (-1 when none is armed); ResumeFailing goes on from there.
long PauseFailing();
void ResumeFailing(long left);

// What an operation allocated: bytes in all, and the largest allocation.
struct Allocations {
  std::size_t total = 0;
  std::size_t largest = 0;
};
void StartCounting();
Allocations StopCounting();

template <class Operation>
Allocations CountAllocations(Operation&& operation) {
  StartCounting();
  operation();
  return StopCounting();
}

// Runs `operation` with the allocation after `n` others failing; answers
// whether the failure happened. Failing is off again afterwards.
template <class Operation>
bool RunFailingAfter(long n, std::size_t smallest, Operation&& operation) {
  FailAllocationAfter(n, smallest);
  operation();
  PauseFailing();
  return AllocationFailed();
}

}  // namespace zofrin::test
