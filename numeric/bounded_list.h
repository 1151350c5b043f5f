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
    explicit BoundedList(std::size_t capacity) : capacity_(capacity) { items_.reserve(capacity); }

    void push(const T& item) {
        if (capacity_ == 0) return;
        if (items_.size() == capacity_) items_.erase(items_.begin());  // no allocation
        items_.push_back(item);
    }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    std::size_t capacity() const { return capacity_; }
    const T& back() const { return items_.back(); }
    void pop() { items_.pop_back(); }
    const T& operator[](std::size_t i) const { return items_[i]; }

private:
    std::size_t capacity_;
    std::vector<T> items_;
};

}  // namespace kestrum
