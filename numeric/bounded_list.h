// A list the host drains from its end (last in, first out), with storage allocated once at
// load. A host that stops draining cannot make it grow without limit: at capacity, adding a
// record drops the oldest one, so the newest records are always the ones the host gets.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrum {

template <typename T>
class BoundedList {
public:
    // All the storage, allocated here; pushing and popping only move the count.
    explicit BoundedList(std::size_t capacity) : items_(capacity) {}

    void push(const T& item) {
        const std::size_t capacity = items_.size();
        if (capacity == 0) return;
        if (size_ == capacity) {
            for (std::size_t i = 1; i < size_; ++i) items_[i - 1] = items_[i];
            --size_;
        }
        items_[size_++] = item;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return items_.size(); }
    const T& back() const { return items_[size_ - 1]; }
    void pop() { --size_; }
    const T& operator[](std::size_t i) const { return items_[i]; }

private:
    std::vector<T> items_;
    std::size_t size_ = 0;
};

}  // namespace kestrum
