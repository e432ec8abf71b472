/*
 * Replaces the global operator new and delete. Each throwing allocation first asks FailNow whether
 * it is the armed failure, is then counted while counting is on, and finally comes from malloc or
 * aligned_alloc; every delete form hands its pointer to free. The atomics below are the shared
 * state. FailAllocationAfter arms g_left, and each allocation of at least g_smallest bytes that
 * the gate admits takes one from it. The nothrow forms are counted but never failed.
 */
#include "test_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_left{-1};
std::atomic<bool> g_failed{false};
std::atomic<std::size_t> g_smallest{0};
std::atomic<bool> g_counting{false};
std::atomic<bool (*)()> g_gate{nullptr};
std::atomic<std::size_t> g_total{0};
std::atomic<std::size_t> g_largest{0};

void Count(std::size_t size) {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  g_total += size;
  std::size_t largest = g_largest.load();
  // Raises g_largest only when size exceeds it. A failed compare_exchange reloads largest and
  // retries, so threads counting at once still keep the maximum.
  while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
  }
}

bool FailNow(std::size_t size) {
  if (g_left.load(std::memory_order_relaxed) < 0 || size < g_smallest.load()) return false;
  if (bool (*gate)() = g_gate.load(); gate != nullptr && !gate()) return false;
  // fetch_sub answers the value before the decrement. With n = 2 the qualifying calls see 2, 1,
  // then 0, so the third one fails. Later calls drive g_left below zero, and the first check
  // passes them all.
  if (g_left.fetch_sub(1) != 0) return false;
  g_failed = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (FailNow(size)) throw std::bad_alloc();
  Count(size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (FailNow(size)) throw std::bad_alloc();
  Count(size);
  const std::size_t alignment = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment: 10 bytes at alignment 16 asks for 16.
  if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

namespace zofrin::test {

void FailAllocationAfter(long n, std::size_t smallest) {
  g_failed = false;
  g_smallest = smallest;
  g_left = n;
}

void SetFailingGate(bool (*gate)()) { g_gate = gate; }

bool AllocationFailed() { return g_failed.load(); }

void StartCounting() {
  g_total = 0;
  g_largest = 0;
  g_counting = true;
}

Allocations StopCounting() {
  g_counting = false;
  return {g_total.load(), g_largest.load()};
}

long PauseFailing() { return g_left.exchange(-1); }

void ResumeFailing(long left) { g_left = left; }

}  // namespace zofrin::test

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count(size);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  Count(size);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
