#pragma once

#include "client/state/index_iterator.hpp"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace velorin::client {

// A read-only list whose elements are shared, never copied, between the
// client state and its snapshots. Iterating gives `const T&`; copying the
// list copies one pointer. Neither the list nor its elements change once
// made: `push_back` works on a fresh copy.
//
// The elements sit in blocks that lists may share, so a long list that
// changes in one place (a channel listing) can be rebuilt from the blocks it
// had, with only the changed block new.
template <class T>
class SharedList {
public:
    using Block = std::vector<std::shared_ptr<const T>>;
    using Blocks = std::vector<std::shared_ptr<const Block>>;

private:
    struct Spine {
        Blocks blocks;
        // ends[i]: the number of elements in blocks 0 to i.
        std::vector<std::size_t> ends;

        static const T& at(const Spine& spine, std::size_t index) {
            const auto block = std::upper_bound(spine.ends.begin(), spine.ends.end(), index) - spine.ends.begin();
            const std::size_t start = block == 0 ? 0 : spine.ends[block - 1];
            return *(*spine.blocks[block])[index - start];
        }
    };

public:
    using const_iterator = IndexIterator<Spine, T>;
    using iterator = const_iterator;
    using value_type = T;
    using size_type = std::size_t;

    SharedList() = default;
    SharedList(std::initializer_list<T> values) {
        Block block;
        block.reserve(values.size());
        for (const T& value : values) block.push_back(std::make_shared<const T>(value));
        *this = SharedList(std::move(block));
    }
    // One block of shared elements, taken as they are.
    explicit SharedList(Block block) {
        Blocks blocks;
        if (!block.empty()) blocks.push_back(std::make_shared<const Block>(std::move(block)));
        *this = from_blocks(std::move(blocks));
    }
    [[nodiscard]] static SharedList from_blocks(Blocks blocks) {
        auto spine = std::make_shared<Spine>();
        std::size_t total = 0;
        for (auto& block : blocks) {
            if (block->empty()) continue;
            total += block->size();
            spine->ends.push_back(total);
            spine->blocks.push_back(std::move(block));
        }
        SharedList list;
        list.spine_ = std::move(spine);
        return list;
    }

    [[nodiscard]] std::size_t size() const { return spine_ && !spine_->ends.empty() ? spine_->ends.back() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const T& operator[](std::size_t index) const { return Spine::at(*spine_, index); }
    [[nodiscard]] const T& front() const { return (*this)[0]; }
    [[nodiscard]] const T& back() const { return (*this)[size() - 1]; }
    [[nodiscard]] const_iterator begin() const { return {spine_.get(), 0}; }
    [[nodiscard]] const_iterator end() const { return {spine_.get(), size()}; }

    void push_back(T value) {
        Blocks blocks = spine_ ? spine_->blocks : Blocks{};
        blocks.push_back(std::make_shared<const Block>(Block{std::make_shared<const T>(std::move(value))}));
        *this = from_blocks(std::move(blocks));
    }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::shared_ptr<const Spine> spine_;
};

}  // namespace velorin::client
