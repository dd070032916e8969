#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace velorin::client {

// A read-only list whose elements are shared, never copied, between the
// client state and its snapshots. Iterating gives `const T&`; copying the
// list copies one pointer. Neither the list nor its elements change once
// made: `push_back` works on a fresh copy of the list.
template <class T>
class SharedList {
    using Items = std::vector<std::shared_ptr<const T>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        const_iterator& operator++() { ++it_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++it_; return old; }
        const_iterator& operator--() { --it_; return *this; }
        const_iterator operator--(int) { auto old = *this; --it_; return old; }
        const_iterator& operator+=(difference_type n) { it_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { it_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.it_ - b.it_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.it_ <=> b.it_; }

    private:
        friend class SharedList;
        explicit const_iterator(typename Items::const_iterator it) : it_(it) {}
        typename Items::const_iterator it_;
    };
    using iterator = const_iterator;
    using value_type = T;
    using size_type = std::size_t;

    SharedList() = default;
    SharedList(std::initializer_list<T> values) {
        Items items;
        items.reserve(values.size());
        for (const T& value : values) items.push_back(std::make_shared<const T>(value));
        items_ = std::make_shared<const Items>(std::move(items));
    }
    // Takes the shared elements as they are.
    explicit SharedList(Items items) : items_(std::make_shared<const Items>(std::move(items))) {}

    [[nodiscard]] std::size_t size() const { return items_ ? items_->size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const T& operator[](std::size_t index) const { return *(*items_)[index]; }
    [[nodiscard]] const T& front() const { return *items_->front(); }
    [[nodiscard]] const T& back() const { return *items_->back(); }
    [[nodiscard]] const_iterator begin() const { return const_iterator(items().begin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(items().end()); }

    void push_back(T value) {
        Items copy = items();
        copy.push_back(std::make_shared<const T>(std::move(value)));
        items_ = std::make_shared<const Items>(std::move(copy));
    }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i])) return false;
        }
        return true;
    }

private:
    const Items& items() const {
        static const Items none;
        return items_ ? *items_ : none;
    }

    std::shared_ptr<const Items> items_;
};

}  // namespace velorin::client
