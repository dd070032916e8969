#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velorin::client {

// An ordered map that is a value: copying it copies one pointer, and copies
// share their nodes copy-on-write. A change walks one path from the root and
// changes a node in place only while no other copy can reach it (its count of
// owners is one, as is that of every node above it); any other node on the
// path is copied first. So a copy (a snapshot) never changes, whatever
// happens to the tree it came from, and may be read on another thread while
// the tree's own thread goes on changing the tree; and a burst of changes
// between two copies costs a copy of each node it touches at most once.
//
// It is a B+ tree: the entries sit in the leaves in key order, and an inner
// node knows of each child its greatest key, its number of entries and the
// sum of their summaries, so the n-th entry of a kind is one walk from the
// root. Traits gives Key, Value, Summary (with += and -=), `summarize(value)`
// and `less(a, b)` for keys, which may also compare a lookup key with a Key.
template <class Traits>
class PersistentTree {
public:
    using Key = typename Traits::Key;
    using Value = typename Traits::Value;
    using Summary = typename Traits::Summary;

    struct Entry {
        Key key;
        [[no_unique_address]] Value value;
    };

private:
    static constexpr std::size_t max_fill = 32;
    static constexpr std::size_t min_fill = max_fill / 4;

    struct Node;
    using NodePtr = std::shared_ptr<Node>;

    struct Child {
        NodePtr node;
        Key last{};
        std::size_t size = 0;
        Summary summary{};
    };

    struct Node {
        // A leaf holds entries, an inner node children; neither is ever empty.
        // Each has room for one more than it may keep, so it never grows its
        // storage before it splits.
        std::vector<Entry> entries;
        std::vector<Child> children;

        Node() = default;
        Node(const Node& other) { *this = other; }
        Node& operator=(const Node& other) {
            if (this == &other) return *this;
            entries.clear();
            children.clear();
            if (other.leaf()) {
                entries.reserve(max_fill + 1);
                entries.assign(other.entries.begin(), other.entries.end());
            } else {
                children.reserve(max_fill + 1);
                children.assign(other.children.begin(), other.children.end());
            }
            return *this;
        }
        Node(Node&&) noexcept = default;
        Node& operator=(Node&&) noexcept = default;

        [[nodiscard]] bool leaf() const { return children.empty(); }
        [[nodiscard]] std::size_t fill() const { return leaf() ? entries.size() : children.size(); }
        [[nodiscard]] const Key& last() const { return leaf() ? entries.back().key : children.back().last; }
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;

        reference operator*() const { return leaf_->entries[index_]; }
        pointer operator->() const { return &leaf_->entries[index_]; }
        const_iterator& operator++() {
            if (++index_ == leaf_->entries.size()) {
                // The next leaf is the first that holds a greater key.
                leaf_ = leaf_after(*root_, leaf_->entries.back().key);
                index_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.leaf_ == b.leaf_ && a.index_ == b.index_;
        }

    private:
        friend PersistentTree;
        const_iterator(const Node* root, const Node* leaf, std::size_t index = 0)
            : root_(root), leaf_(leaf), index_(index) {}

        const Node* root_ = nullptr;
        const Node* leaf_ = nullptr;
        std::size_t index_ = 0;
    };

    [[nodiscard]] std::size_t size() const { return root_.size; }
    [[nodiscard]] bool empty() const { return root_.size == 0; }
    [[nodiscard]] const Summary& summary() const { return root_.summary; }

    [[nodiscard]] const_iterator begin() const {
        if (!root_.node) return {};
        const Node* node = root_.node.get();
        while (!node->leaf()) node = node->children.front().node.get();
        return {root_.node.get(), node};
    }
    [[nodiscard]] const_iterator end() const { return {}; }

    // The first entry whose key is not below `key`.
    template <class K>
    [[nodiscard]] const_iterator lower_bound(const K& key) const {
        if (!root_.node) return {};
        const Node* node = root_.node.get();
        while (!node->leaf()) node = node->children[child_for(*node, key)].node.get();
        const auto at = entry_for(*node, key);
        if (at == node->entries.end()) return {root_.node.get(), leaf_after(*root_.node, node->entries.back().key)};
        return {root_.node.get(), node, static_cast<std::size_t>(at - node->entries.begin())};
    }

    template <class K>
    [[nodiscard]] const Value* find(const K& key) const {
        if (!root_.node) return nullptr;
        const Node* node = root_.node.get();
        while (!node->leaf()) node = node->children[child_for(*node, key)].node.get();
        const auto at = entry_for(*node, key);
        return at != node->entries.end() && !Traits::less(key, at->key) ? &at->value : nullptr;
    }

    // The entry at that position in key order.
    [[nodiscard]] const Entry& at(std::size_t position) const {
        const Node* node = root_.node.get();
        while (!node->leaf()) {
            for (const Child& child : node->children) {
                if (position < child.size) {
                    node = child.node.get();
                    break;
                }
                position -= child.size;
            }
        }
        return node->entries[position];
    }

    // Adds the entry unless one has that key; true when it was added.
    bool insert(Key key, Value value) {
        if (!root_.node) {
            Node leaf;
            leaf.entries.reserve(max_fill + 1);
            leaf.entries.push_back({std::move(key), std::move(value)});
            root_ = seal(std::move(leaf));
            return true;
        }
        if (find(key)) return false;
        const Summary summary = Traits::summarize(value);
        std::optional<Child> second = insert_below(root_, std::move(key), std::move(value), summary, true);
        if (second) {
            Node root;
            root.children.reserve(max_fill + 1);
            root.children.push_back(std::move(root_));
            root.children.push_back(std::move(*second));
            root_ = seal(std::move(root));
        }
        return true;
    }

    // Removes the entry of that key; false when there is none.
    template <class K>
    bool erase(const K& key) {
        const Value* value = find(key);
        if (!value) return false;
        const Summary summary = Traits::summarize(*value);
        if (erase_below(root_, key, summary)) {
            root_ = Child{};
            return true;
        }
        // A root left with one child hands over to it.
        while (!root_.node->leaf() && root_.node->children.size() == 1) {
            Child only = root_.node->children.front();
            root_ = std::move(only);
        }
        return true;
    }

    // Runs `change` on a copy of the value of that key and keeps the result;
    // false when there is no such entry.
    template <class K, class Change>
    bool update(const K& key, Change&& change) {
        const Value* value = find(key);
        if (!value) return false;
        Value changed = *value;
        change(changed);
        const Summary before = Traits::summarize(*value);
        const Summary after = Traits::summarize(changed);
        replace_below(root_, key, std::move(changed), before, after);
        return true;
    }

    // Calls `visit` with each entry that `measure` counts, from the `first`-th
    // of them on, `count` of them at most, in key order. `measure(size,
    // summary)` tells how many of `size` entries with that summary count.
    template <class Measure, class Visit>
    void for_each_counted(std::size_t first, std::size_t count, const Measure& measure, Visit&& visit) const {
        if (root_.node && count > 0) walk_counted(*root_.node, first, count, measure, visit);
    }

private:
    template <class K>
    static std::size_t child_for(const Node& node, const K& key) {
        const auto at = std::lower_bound(node.children.begin(), node.children.end(), key,
                                         [](const Child& c, const K& k) { return Traits::less(c.last, k); });
        // A key past the greatest goes to the last child.
        return at == node.children.end() ? node.children.size() - 1 : static_cast<std::size_t>(at - node.children.begin());
    }

    template <class N, class K>
    static auto entry_for(N& leaf, const K& key) {
        return std::lower_bound(leaf.entries.begin(), leaf.entries.end(), key,
                                [](const Entry& e, const K& k) { return Traits::less(e.key, k); });
    }

    static const Node* leaf_after(const Node& root, const Key& key) {
        if (root.leaf()) return nullptr;
        const Node* node = &root;
        while (!node->leaf()) {
            const auto next = std::upper_bound(node->children.begin(), node->children.end(), key,
                                               [](const Key& k, const Child& c) { return Traits::less(k, c.last); });
            if (next == node->children.end()) return nullptr;
            node = next->node.get();
        }
        return node;
    }

    // The node in the slot, ready to be changed: copied first when another
    // copy of the tree can still reach it.
    static Node& own(NodePtr& slot) {
        if (slot.use_count() == 1) {
            // The other owners let go with a release; this orders what they
            // read before what is written here.
            std::atomic_thread_fence(std::memory_order_acquire);
        } else {
            slot = std::make_shared<Node>(*slot);
        }
        return *slot;
    }

    // What a child holds, counted afresh.
    static void describe(Child& child) {
        const Node& node = *child.node;
        child.last = node.last();
        child.size = 0;
        child.summary = {};
        if (node.leaf()) {
            child.size = node.entries.size();
            for (const Entry& entry : node.entries) child.summary += Traits::summarize(entry.value);
        } else {
            for (const Child& c : node.children) {
                child.size += c.size;
                child.summary += c.summary;
            }
        }
    }

    static Child seal(Node node) {
        Child child;
        child.node = std::make_shared<Node>(std::move(node));
        describe(child);
        return child;
    }

    // Past its fill, the node keeps its first half and the second is handed
    // back; a node that grew at the end of the tree keeps all it had, so
    // names arriving in order fill their nodes.
    static std::optional<Child> split(Node& node, bool grew_at_end) {
        if (node.fill() <= max_fill) return std::nullopt;
        const std::size_t keep = grew_at_end ? node.fill() - 1 : node.fill() / 2;
        const auto from = static_cast<std::ptrdiff_t>(keep);
        Node second;
        if (node.leaf()) {
            second.entries.reserve(max_fill + 1);
            second.entries.assign(std::make_move_iterator(node.entries.begin() + from),
                                  std::make_move_iterator(node.entries.end()));
            node.entries.erase(node.entries.begin() + from, node.entries.end());
        } else {
            second.children.reserve(max_fill + 1);
            second.children.assign(std::make_move_iterator(node.children.begin() + from),
                                   std::make_move_iterator(node.children.end()));
            node.children.erase(node.children.begin() + from, node.children.end());
        }
        return seal(std::move(second));
    }

    // Adds the entry below `child`, which holds its place; hands back the
    // child's second half when it split.
    static std::optional<Child> insert_below(Child& child, Key&& key, Value&& value, const Summary& summary,
                                             bool rightmost) {
        Node& node = own(child.node);
        std::optional<Child> second;
        if (node.leaf()) {
            const auto at = entry_for(node, key);
            const bool at_end = at == node.entries.end();
            node.entries.insert(at, Entry{std::move(key), std::move(value)});
            second = split(node, rightmost && at_end);
        } else {
            const std::size_t i = child_for(node, key);
            const bool last = i + 1 == node.children.size();
            std::optional<Child> below = insert_below(node.children[i], std::move(key), std::move(value), summary,
                                                      rightmost && last);
            const bool grew = below.has_value();
            if (below) node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(*below));
            second = split(node, rightmost && last && grew);
        }
        if (second) {
            describe(child);
        } else {
            child.last = node.last();
            ++child.size;
            child.summary += summary;
        }
        return second;
    }

    // Removes the entry (which is there) below `child`; true when nothing is left of it.
    template <class K>
    static bool erase_below(Child& child, const K& key, const Summary& summary) {
        if (child.size == 1) return true;
        Node& node = own(child.node);
        if (node.leaf()) {
            node.entries.erase(entry_for(node, key));
        } else {
            const std::size_t i = child_for(node, key);
            if (erase_below(node.children[i], key, summary)) {
                node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (node.children[i].node->fill() < min_fill && node.children.size() > 1) {
                rebalance(node, i);
            }
        }
        child.last = node.last();
        --child.size;
        child.summary -= summary;
        return false;
    }

    // Joins the thin child `i` with a neighbour, splitting the two again
    // when together they are too many.
    static void rebalance(Node& parent, std::size_t i) {
        const std::size_t left = i > 0 ? i - 1 : i;
        const Node& a = *parent.children[left].node;
        const Node& b = *parent.children[left + 1].node;
        Node joined;
        if (a.leaf()) {
            joined.entries.reserve(std::max(a.entries.size() + b.entries.size(), max_fill + 1));
            joined.entries.assign(a.entries.begin(), a.entries.end());
            joined.entries.insert(joined.entries.end(), b.entries.begin(), b.entries.end());
        } else {
            joined.children.reserve(std::max(a.children.size() + b.children.size(), max_fill + 1));
            joined.children.assign(a.children.begin(), a.children.end());
            joined.children.insert(joined.children.end(), b.children.begin(), b.children.end());
        }
        std::optional<Child> second = split(joined, false);
        parent.children[left] = seal(std::move(joined));
        if (second) {
            parent.children[left + 1] = std::move(*second);
        } else {
            parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(left) + 1);
        }
    }

    template <class K>
    static void replace_below(Child& child, const K& key, Value&& value, const Summary& before,
                              const Summary& after) {
        Node& node = own(child.node);
        if (node.leaf()) {
            entry_for(node, key)->value = std::move(value);
        } else {
            replace_below(node.children[child_for(node, key)], key, std::move(value), before, after);
        }
        child.summary -= before;
        child.summary += after;
    }

    template <class Measure, class Visit>
    static void walk_counted(const Node& node, std::size_t& first, std::size_t& count, const Measure& measure,
                             Visit& visit) {
        if (node.leaf()) {
            for (const Entry& entry : node.entries) {
                if (count == 0) return;
                if (measure(1, Traits::summarize(entry.value)) == 0) continue;
                if (first > 0) {
                    --first;
                    continue;
                }
                visit(entry);
                --count;
            }
            return;
        }
        for (const Child& child : node.children) {
            if (count == 0) return;
            const std::size_t counted = measure(child.size, child.summary);
            if (first >= counted) {
                first -= counted;
                continue;
            }
            walk_counted(*child.node, first, count, measure, visit);
        }
    }

    // The whole tree as the child of nothing; no node when empty.
    Child root_;
};

}  // namespace velorin::client
