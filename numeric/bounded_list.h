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
    explicit BoundedList(std::size_t capacity) : items_(capacity), capacity_(capacity) {}

    // The usual push (below capacity) tests the count once; a full list, or one without
    // storage, takes the other branch.
    void push(const T& item) {
        if (size_ == capacity_) {
            if (capacity_ == 0) return;
            for (std::size_t i = 1; i < size_; ++i) items_[i - 1] = items_[i];
            --size_;
        }
        items_[size_++] = item;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    const T& back() const { return items_[size_ - 1]; }
    void pop() { --size_; }
    const T& operator[](std::size_t i) const { return items_[i]; }

private:
    std::vector<T> items_;
    std::size_t capacity_;  // items_.size(), kept so that a push need not work it out
    std::size_t size_ = 0;
};

}  // namespace kestrum
