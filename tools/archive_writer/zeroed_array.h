// A fixed-size array that starts zero-filled without writing the zeros: large blocks come from
// the system already zeroed, so a finder made for a small archive touches only the pages it uses.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace writer {

template <typename T>
class ZeroedArray {
public:
    explicit ZeroedArray(size_t count) : data_(static_cast<T*>(std::calloc(count, sizeof(T)))), size_(count)
    {
        if (data_ == nullptr)
            throw std::bad_alloc();
    }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t size() const { return size_; }
    T* begin() { return data_.get(); }
    T* end() { return data_.get() + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> data_;
    size_t size_;
};

}  // namespace writer
