#pragma once
// A vector that keeps up to N elements inside itself and goes to the heap only past them.
// A paragraph holds a handful of runs, fonts, run styles and objects; keeping those inline
// saves several heap blocks for every paragraph read and freed. The interface is the part
// of std::vector's that the paragraph's users call, with the same meaning: iterators are
// pointers, and any growth, insertion or erasure invalidates them as std::vector's would.
// A moved-from vector is empty.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace render {

template <class T, std::size_t N>
class SmallVector {
    static_assert(N > 0, "a small vector needs inline room");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    SmallVector() noexcept = default;
    SmallVector(std::initializer_list<T> values) { append(values.begin(), values.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    SmallVector(It first, It last) {
        append(first, last);
    }
    explicit SmallVector(size_type count) { resize(count); }
    SmallVector(size_type count, const T& value) { resize(count, value); }
    SmallVector(const SmallVector& other) { append(other.begin(), other.end()); }
    SmallVector(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) { take(other); }
    ~SmallVector() {
        std::destroy(begin(), end());
        release();
    }

    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            clear();
            release();
            data_ = inlineData();
            capacity_ = N;
            take(other);
        }
        return *this;
    }
    SmallVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        clear();
        append(first, last);
    }
    void assign(size_type count, const T& value) {
        clear();
        resize(count, value);
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    iterator begin() noexcept { return data_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator cbegin() const noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cend() const noexcept { return data_ + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }
    // Whether the elements are held inside the vector (no heap block).
    bool isInline() const noexcept { return data_ == inlineData(); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T& operator[](size_type i) { return data_[i]; }
    const T& operator[](size_type i) const { return data_[i]; }
    T& at(size_type i) {
        checkIndex(i);
        return data_[i];
    }
    const T& at(size_type i) const {
        checkIndex(i);
        return data_[i];
    }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void reserve(size_type wanted) {
        if (wanted > capacity_) {
            moveTo(wanted);
        }
    }
    void clear() noexcept {
        std::destroy(begin(), end());
        size_ = 0;
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) [[unlikely]] {
            return emplaceGrown(std::forward<Args>(args)...);
        }
        ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
        ++size_;
        return back();
    }
    void pop_back() {
        --size_;
        std::destroy_at(data_ + size_);
    }

    void resize(size_type count) { resizeWith(count, [](T* at) { ::new (static_cast<void*>(at)) T(); }); }
    void resize(size_type count, const T& value) {
        if (count > capacity_ && count > size_) {
            const T copy = value;  // value may be one of the elements that move
            resizeWith(count, [&](T* at) { ::new (static_cast<void*>(at)) T(copy); });
        } else {
            resizeWith(count, [&](T* at) { ::new (static_cast<void*>(at)) T(value); });
        }
    }

    template <class... Args>
    iterator emplace(const_iterator pos, Args&&... args) {
        const size_type at = index(pos);
        if (size_ == capacity_) {
            Storage grown(grownCapacity(size_ + 1));
            ::new (static_cast<void*>(grown.data + at)) T(std::forward<Args>(args)...);
            relocateAround(grown, at, 1);
        } else {
            emplace_back(std::forward<Args>(args)...);
            std::rotate(data_ + at, end() - 1, end());
        }
        return data_ + at;
    }
    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
    iterator insert(const_iterator pos, std::initializer_list<T> values) {
        return insert(pos, values.begin(), values.end());
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    iterator insert(const_iterator pos, It first, It last) {
        const size_type at = index(pos);
        const size_type count = static_cast<size_type>(std::distance(first, last));
        if (count == 0) {
            return data_ + at;
        }
        if (size_ + count > capacity_) {
            // Copied into the new storage before the old elements move: the range may lie
            // inside this vector.
            Storage grown(grownCapacity(size_ + count));
            std::uninitialized_copy(first, last, grown.data + at);
            relocateAround(grown, at, count);
        } else {
            const size_type before = size_;
            append(first, last);
            std::rotate(data_ + at, data_ + before, end());
        }
        return data_ + at;
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const size_type from = index(first);
        const size_type to = index(last);
        if (from != to) {
            T* const kept = std::move(data_ + to, end(), data_ + from);
            std::destroy(kept, end());
            size_ = static_cast<size_type>(kept - data_);
        }
        return data_ + from;
    }

    void swap(SmallVector& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        SmallVector held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }
    friend void swap(SmallVector& a, SmallVector& b) noexcept(noexcept(a.swap(b))) { a.swap(b); }

    friend bool operator==(const SmallVector& a, const SmallVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // A heap block for elements, given back unless handed over.
    struct Storage {
        explicit Storage(size_type capacity) : data(allocate(capacity)), capacity(capacity) {}
        ~Storage() {
            if (data) {
                deallocate(data);
            }
        }
        Storage(const Storage&) = delete;
        Storage& operator=(const Storage&) = delete;
        T* data;
        size_type capacity;
    };

    // The plain allocation functions where they align enough: the aligned ones take a
    // slower path in the allocator.
    static constexpr bool overAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static T* allocate(size_type capacity) {
        if constexpr (overAligned) {
            return static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t(alignof(T))));
        } else {
            return static_cast<T*>(::operator new(capacity * sizeof(T)));
        }
    }
    static void deallocate(T* data) noexcept {
        if constexpr (overAligned) {
            ::operator delete(data, std::align_val_t(alignof(T)));
        } else {
            ::operator delete(data);
        }
    }

    T* inlineData() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
    const T* inlineData() const noexcept { return std::launder(reinterpret_cast<const T*>(inline_)); }

    size_type index(const_iterator pos) const noexcept { return static_cast<size_type>(pos - data_); }
    void checkIndex(size_type i) const {
        if (i >= size_) {
            throw std::out_of_range("SmallVector index out of range");
        }
    }
    size_type grownCapacity(size_type needed) const noexcept { return std::max(needed, capacity_ * 2); }

    // Gives the heap block back (the elements already destroyed or moved out).
    void release() noexcept {
        if (!isInline()) {
            deallocate(data_);
        }
    }

    // Takes over other's elements: its heap block as it is, inline ones one by one.
    void take(SmallVector& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (other.isInline()) {
            std::uninitialized_move(other.begin(), other.end(), data_);
            size_ = other.size_;
            other.clear();
        } else {
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = other.inlineData();
            other.size_ = 0;
            other.capacity_ = N;
        }
    }

    // Moves the elements into the new storage and keeps it; newSize counts elements
    // already made there past the old ones.
    void relocate(Storage& grown, size_type newSize) {
        std::uninitialized_move(begin(), end(), grown.data);
        adopt(grown, newSize);
    }
    // The same with a gap of count elements, already made, at `at`.
    void relocateAround(Storage& grown, size_type at, size_type count) {
        std::uninitialized_move(data_, data_ + at, grown.data);
        std::uninitialized_move(data_ + at, end(), grown.data + at + count);
        adopt(grown, size_ + count);
    }
    void adopt(Storage& grown, size_type newSize) noexcept {
        std::destroy(begin(), end());
        release();
        data_ = std::exchange(grown.data, nullptr);
        capacity_ = grown.capacity;
        size_ = newSize;
    }
    void moveTo(size_type capacity) {
        Storage grown(capacity);
        relocate(grown, size_);
    }

    template <class It>
    void append(It first, It last) {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>) {
            reserve(size_ + static_cast<size_type>(std::distance(first, last)));
        }
        for (; first != last; ++first) {
            emplace_back(*first);
        }
    }

    // emplace_back when the vector is full, kept out of line so that the common path
    // stays small where it is inlined. The new element is made before the old ones move,
    // so that it may be a copy of one of them.
    template <class... Args>
    [[gnu::noinline]] T& emplaceGrown(Args&&... args) {
        Storage grown(grownCapacity(size_ + 1));
        ::new (static_cast<void*>(grown.data + size_)) T(std::forward<Args>(args)...);
        relocate(grown, size_ + 1);
        return back();
    }

    template <class Make>
    void resizeWith(size_type count, Make make) {
        if (count <= size_) {
            std::destroy(data_ + count, end());
            size_ = count;
            return;
        }
        reserve(count);
        for (; size_ < count; ++size_) {
            make(data_ + size_);
        }
    }

    T* data_ = inlineData();
    size_type size_ = 0;
    size_type capacity_ = N;
    alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace render
