/*
 * Gives a random-access iterator that holds only a pointer to its storage and a position, and
 * reads every element back through the storage's static `at`. Moving the iterator is index
 * arithmetic, and a read costs whatever `at` costs; MessageHistory uses it with `at` forwarding to
 * its operator[].
 */
#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

namespace velorin::client {

// A random-access iterator over read-only storage that is read by position:
// it holds the storage and an index, and reads through `Source::at`.
template <class Source, class T>
class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    // A default iterator has no source and must not be read.
    IndexIterator() = default;
    IndexIterator(const Source* source, std::size_t index) : source_(source), index_(index) {}

    reference operator*() const { return Source::at(*source_, index_); }
    pointer operator->() const { return &Source::at(*source_, index_); }
    // The offset may be negative: it is added to the unsigned index, so index 5 with n = -2 wraps
    // round to 3.
    reference operator[](difference_type n) const { return Source::at(*source_, index_ + n); }
    IndexIterator& operator++() { ++index_; return *this; }
    IndexIterator operator++(int) { auto old = *this; ++index_; return old; }
    IndexIterator& operator--() { --index_; return *this; }
    IndexIterator operator--(int) { auto old = *this; --index_; return old; }
    IndexIterator& operator+=(difference_type n) { index_ += n; return *this; }
    IndexIterator& operator-=(difference_type n) { index_ -= n; return *this; }
    friend IndexIterator operator+(IndexIterator it, difference_type n) { return it += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator it) { return it += n; }
    friend IndexIterator operator-(IndexIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        // Both positions are made signed before subtracting, so begin() - end() over three lines
        // gives -3 rather than a huge unsigned value.
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    // Only positions are compared; the source pointer plays no part in equality or ordering.
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) { return a.index_ <=> b.index_; }

private:
    const Source* source_ = nullptr;
    std::size_t index_ = 0;
};

}  // namespace velorin::client
