#pragma once
// A single-producer, single-consumer ring of plain values: one thread writes, one reads, no
// locks and no allocation after construction. The capacity is a power of two.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace orvane {

template <class T> class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>, "ring values are copied as plain bytes");

public:
    // Holds `capacity` values at most, rounded up to a power of two.
    explicit SpscRing(std::size_t capacity)
    {
        std::size_t size = 1;
        while (size < capacity)
            size <<= 1;
        mask_ = size - 1;
        // Left unwritten: a value is always pushed before it is read, and the pages are backed as
        // the ring first fills, a few at a time, rather than all at start.
        data_ = std::make_unique_for_overwrite<T[]>(size);
    }

    std::size_t capacity() const { return mask_ + 1; }
    // Producer or consumer: a snapshot, exact only for the side that asks.
    std::size_t size() const { return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire); }
    std::size_t space() const { return capacity() - size(); }

    // Producer. False when full.
    bool push(const T& value)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) > mask_)
            return false;
        data_[tail & mask_] = value;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer. The oldest value, left in the ring; null when empty.
    const T* peek() const
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return nullptr;
        return &data_[head & mask_];
    }
    // Consumer. Drops the oldest value (after peek).
    void drop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer. False when empty.
    bool pop(T& value)
    {
        const T* front = peek();
        if (!front)
            return false;
        value = *front;
        drop();
        return true;
    }

    // Producer: as many of `count` values as fit; returns how many were written.
    std::size_t write(const T* values, std::size_t count)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t free = capacity() - (tail - head_.load(std::memory_order_acquire));
        const std::size_t n = count < free ? count : free;
        // At most two runs (to the ring's end, then from its start), each copied whole rather
        // than value by value through the mask.
        const std::size_t at = tail & mask_;
        const std::size_t first = std::min(n, capacity() - at);
        std::copy_n(values, first, data_.get() + at);
        std::copy_n(values + first, n - first, data_.get());
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer: up to `count` values; returns how many were read.
    std::size_t read(T* values, std::size_t count)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t available = tail_.load(std::memory_order_acquire) - head;
        const std::size_t n = count < available ? count : available;
        const std::size_t at = head & mask_;
        const std::size_t first = std::min(n, capacity() - at);
        std::copy_n(data_.get() + at, first, values);
        std::copy_n(data_.get(), n - first, values + first);
        head_.store(head + n, std::memory_order_release);
        return n;
    }

private:
    std::unique_ptr<T[]> data_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace orvane
