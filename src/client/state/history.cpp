/*
 * Builds history lines with their timestamps, tells whether a played-back line is already held,
 * and stores lines in MessageHistory, a spine of fixed-size chunks that copies of a history share.
 * push copies only the spine when it adds a chunk, and claims each slot through the tail chunk's
 * atomic taken count, so copies that share a chunk never write over each other's lines. Once size_
 * passes limit, the oldest line is dropped by moving head_ forward.
 */
#include "client/state/history.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace velorin::client {

std::string unix_time_string() { return unix_time_string(std::chrono::system_clock::now()); }

std::string unix_time_string(std::chrono::system_clock::time_point at) {
    const auto since_epoch = at.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    // A time at or before the epoch gives "0", never a negative count.
    return seconds > 0 ? std::to_string(seconds) : std::string("0");
}

MessageEntry new_message_entry(std::string sender, std::string text, bool notice, bool action, LineKind kind,
                               std::optional<std::string> timestamp) {
    // A line with no time tag is stamped with the current Unix seconds, the form is_unix_seconds
    // later recognizes as an arrival stamp.
    return MessageEntry{
        .sender = std::move(sender),
        .text = std::move(text),
        .timestamp = timestamp ? std::move(*timestamp) : unix_time_string(),
        .notice = notice,
        .action = action,
        .kind = kind,
    };
}

MessageEntry new_event_line(LineEvent event, std::string actor, std::string text,
                            std::optional<std::string> timestamp, std::string target) {
    MessageEntry line =
        new_message_entry(std::move(actor), std::move(text), false, false, LineKind::Event, std::move(timestamp));
    // Event lines are never notices or actions; they differ from messages by kind, event and
    // target.
    line.event = event;
    line.target = std::move(target);
    return line;
}

namespace {

// The stamp a line gets on arrival, when it carries no time tag.
bool is_unix_seconds(std::string_view timestamp) {
    return !timestamp.empty() &&
           std::all_of(timestamp.begin(), timestamp.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool holds_played_back(const MessageHistory& history, const MessageEntry& line, bool time_tagged) {
    if (!may_be_played_back(line, time_tagged)) return false;
    // Scans newest first, so the search can stop at the first held tagged line older than the new
    // one.
    for (std::size_t i = history.size(); i-- > 0;) {
        const MessageEntry& held = history[i];
        // Two msgids tell two lines apart whatever else they share.
        const bool both_named = !line.msgid.empty() && !held.msgid.empty();
        if (both_named && held.msgid == line.msgid) return true;
        // An arrival stamp says nothing about server time, so such a held line cannot match or
        // bound a tagged one, and an untagged new line is matched by msgid only.
        if (!time_tagged || is_unix_seconds(held.timestamp)) continue;
        // A content match counts only when one side lacks a msgid, because two different msgids
        // never name the same line.
        if (!both_named && held.timestamp == line.timestamp && held.kind == line.kind && held.sender == line.sender &&
            held.text == line.text && held.notice == line.notice && held.action == line.action) {
            return true;
        }
        // The tag's fixed-width UTC form orders as text does.
        if (held.timestamp < line.timestamp) return false;
    }
    return false;
}

MessageHistory::Chunk::~Chunk() {
    for (auto& piece : pieces) delete piece.load(std::memory_order_relaxed);
}

void MessageHistory::Chunk::reserve(std::size_t index) {
    std::atomic<Piece*>& piece = pieces[index / piece_size];
    // Fast path: the piece holding this slot already exists.
    if (piece.load(std::memory_order_acquire) != nullptr) return;
    auto* fresh = new Piece();
    Piece* none = nullptr;
    // Whoever made it first keeps it.
    if (!piece.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) delete fresh;
}

MessageHistory::MessageHistory(std::initializer_list<MessageEntry> lines) {
    for (const MessageEntry& line : lines) push(line);
}

const MessageEntry& MessageHistory::operator[](std::size_t index) const {
    // head_ counts the lines already dropped from the first chunk; with head_ 3 and index 2 the
    // line is at spine position 5.
    const std::size_t position = head_ + index;
    return *(*spine_)[position / chunk_size]->slot(position % chunk_size);
}

void MessageHistory::push(MessageEntry line) {
    const std::size_t end = head_ + size_;
    const std::size_t chunks = spine_ ? spine_->size() : 0;

    // Also true for an empty history with no spine (0 == 0). The spine is copied rather than
    // changed, since other copies may share it; the chunks stay shared.
    if (end == chunks * chunk_size) {
        auto grown = std::make_shared<Spine>(spine_ ? *spine_ : Spine{});
        grown->push_back(std::make_shared<Chunk>());
        spine_ = std::move(grown);
    }

    const std::size_t slot = end % chunk_size;
    Chunk& tail = *spine_->back();
    tail.reserve(slot);
    std::size_t expected = slot;
    // The slot is ours only if the shared counter still equals our end, meaning no copy sharing
    // this chunk has written there.
    if (tail.taken.compare_exchange_strong(expected, slot + 1, std::memory_order_acq_rel)) {
        tail.slot(slot).emplace(std::move(line));
    } else {
        // Another copy of this history has written past our end: continue in
        // a chunk of our own that starts with the lines we can see.
        auto own = std::make_shared<Chunk>();
        // Every piece up to the new slot must exist before its slots are written.
        for (std::size_t i = 0; i <= slot; ++i) own->reserve(i);
        for (std::size_t i = 0; i < slot; ++i) own->slot(i) = tail.slot(i);
        own->slot(slot).emplace(std::move(line));
        own->taken.store(slot + 1, std::memory_order_relaxed);
        auto replaced = std::make_shared<Spine>(*spine_);
        replaced->back() = std::move(own);
        spine_ = std::move(replaced);
    }
    ++size_;

    // Once head_ reaches chunk_size the whole first chunk is unused, so the spine is rebuilt
    // without it and head_ goes back to 0.
    if (size_ > limit) {
        ++head_;
        --size_;
        if (head_ == chunk_size) {
            spine_ = std::make_shared<Spine>(spine_->begin() + 1, spine_->end());
            head_ = 0;
        }
    }
}

}  // namespace velorin::client
