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
    // All the storage, allocated here; pushing and popping only move the end.
    explicit BoundedList(std::size_t capacity)
        : items_(capacity), first_(items_.data()), end_(first_), last_(first_ + capacity) {}
    // A copy has storage of its own, its end at the same count.
    BoundedList(const BoundedList& other)
        : items_(other.items_),
          first_(items_.data()),
          end_(first_ + other.size()),
          last_(first_ + items_.size()) {}
    BoundedList& operator=(const BoundedList& other) {
        if (this != &other) {
            const std::size_t n = other.size();
            items_ = other.items_;
            first_ = items_.data();
            end_ = first_ + n;
            last_ = first_ + items_.size();
        }
        return *this;
    }

    // The usual push (below capacity) tests the end once; a full list, or one without
    // storage, takes the other branch.
    void push(const T& item) {
        if (end_ == last_) {
            if (first_ == last_) return;
            for (T* p = first_ + 1; p != end_; ++p) p[-1] = *p;
            --end_;
        }
        *end_++ = item;
    }
    bool empty() const { return end_ == first_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - first_); }
    std::size_t capacity() const { return items_.size(); }
    // The newest record and its removal: the end is all the list keeps of its count, so a
    // drain reads each record where it lies and moves one pointer.
    const T& back() const { return end_[-1]; }
    void pop() { --end_; }
    const T& operator[](std::size_t i) const { return first_[i]; }

private:
    std::vector<T> items_;
    T* first_;  // items_.data()
    T* end_;    // one past the newest record
    T* last_;   // one past the storage
};

}  // namespace kestrum
