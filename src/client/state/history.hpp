#pragma once

#include "client/state/index_iterator.hpp"
#include "util/rare_string.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorin::client {

// Where a stored line comes from.
enum class LineKind : std::uint8_t {
    // Received from the server, the server's echo of the user's own lines included.
    Other,
    // The session's local echo of a line the user sent.
    Own,
    // Something that happened in the buffer (a join, a topic change, the link
    // dropping); `MessageEntry::event` says what. The window puts it into words.
    Event,
};

// What an event line tells; `None` for every other line. In the comments,
// actor, target and text are the line's `sender`, `target` and `text`.
enum class LineEvent : std::uint8_t {
    None,
    // The actor joined the channel.
    Join,
    // The actor left the channel; the text is the reason, if any.
    Part,
    // The actor left the network; the text is the reason, if any.
    Quit,
    // The actor is now known as the target.
    NickChange,
    // The actor put the target out of the channel; the text is the reason.
    Kick,
    // The actor put the user out of the channel; the text is the reason.
    OwnKick,
    // The actor set the topic to the text; an empty text cleared it.
    Topic,
    // The actor changed the channel's modes: the text is the mode string and its arguments.
    Mode,
    // The link to the server dropped; the text says why.
    ConnectionLost,
    // The server welcomed the user again after a loss.
    ConnectionBack,
    // The server refused what the user asked: the text is its own words,
    // the target what they are about (a nickname, a channel, a command).
    ServerReply,
    // The actor, written to, is away; the text is their away message.
    Away,
    // The server refused to let the user into the channel (the target); the text says why.
    JoinRefused,
    // The actor invites the user into the channel (the target).
    Invite,
    // The link ended as the server said (see LinkEnding): the text is the
    // server's words; for a kill the actor is who killed.
    LinkClosedByServer,
    Killed,
    PasswordRefused,
    BannedFromServer,
    // The text lists the nicknames tried.
    NicknamesRefused,
};

// One stored chat line.
struct MessageEntry {
    std::string sender;
    // For an action, the text without its CTCP wrapper.
    std::string text;
    // The line's "time" tag exactly as received, else UNIX seconds in decimal.
    std::string timestamp;
    bool notice = false;
    bool action = false;
    LineKind kind = LineKind::Other;
    LineEvent event = LineEvent::None;
    // The other party of an event line: who was kicked, the new nickname.
    std::string target = {};
    // The line's "msgid" tag; empty when it had none.
    RareString msgid = {};

    bool operator==(const MessageEntry&) const = default;
};

// The current time as whole UNIX seconds in decimal; "0" before 1970.
[[nodiscard]] std::string unix_time_string();
// The same for a given moment.
[[nodiscard]] std::string unix_time_string(std::chrono::system_clock::time_point at);

// An absent timestamp becomes unix_time_string().
[[nodiscard]] MessageEntry new_message_entry(std::string sender, std::string text, bool notice, bool action,
                                             LineKind kind, std::optional<std::string> timestamp);

// An event line (kind `LineKind::Event`); an absent timestamp becomes unix_time_string().
[[nodiscard]] MessageEntry new_event_line(LineEvent event, std::string actor, std::string text,
                                          std::optional<std::string> timestamp, std::string target = {});

// The newest lines of one buffer, oldest first, at most `limit` of them.
//
// A snapshot is taken after every handled line, so copying a history must
// not copy its lines: the lines live in fixed-size chunks shared by every
// copy. A line, once stored, never changes; a push writes only into the slot
// after the last line that any copy can see, and when another copy already
// took that slot it continues in a fresh chunk. A copy therefore never
// changes after it was made, whatever happens to the history it came from,
// and may be read on another thread.
class MessageHistory {
public:
    static constexpr std::size_t limit = 1000;

    using const_iterator = IndexIterator<MessageHistory, MessageEntry>;
    using iterator = const_iterator;
    using value_type = MessageEntry;
    using size_type = std::size_t;

    MessageHistory() = default;
    MessageHistory(const MessageHistory&) = default;
    MessageHistory& operator=(const MessageHistory&) = default;
    // A moved-from history is empty.
    MessageHistory(MessageHistory&& other) noexcept
        : spine_(std::move(other.spine_)), head_(std::exchange(other.head_, 0)), size_(std::exchange(other.size_, 0)) {}
    MessageHistory& operator=(MessageHistory&& other) noexcept {
        spine_ = std::move(other.spine_);
        head_ = std::exchange(other.head_, 0);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    // Pushes each line in order, so only the newest `limit` stay.
    MessageHistory(std::initializer_list<MessageEntry> lines);

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    // Index 0 is the oldest line kept.
    [[nodiscard]] const MessageEntry& operator[](std::size_t index) const;
    [[nodiscard]] const MessageEntry& front() const { return (*this)[0]; }
    [[nodiscard]] const MessageEntry& back() const { return (*this)[size_ - 1]; }
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size_}; }

    // Appends a line and drops the oldest while more than `limit` are kept.
    void push(MessageEntry line);

    friend bool operator==(const MessageHistory& a, const MessageHistory& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    friend const_iterator;
    static const MessageEntry& at(const MessageHistory& history, std::size_t index) { return history[index]; }

    static constexpr std::size_t chunk_size = 64;
    // A chunk's slots come in pieces, made as the lines reach them: a
    // conversation of one line (a server may open thousands) holds one
    // piece, not a whole chunk.
    static constexpr std::size_t piece_size = 8;
    using Piece = std::array<std::optional<MessageEntry>, piece_size>;

    struct Chunk {
        // How many slots some copy has taken; only ever grows.
        std::atomic<std::size_t> taken{0};
        std::array<std::atomic<Piece*>, chunk_size / piece_size> pieces{};

        Chunk() = default;
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
        ~Chunk();

        // Makes the piece that holds slot `index`, unless it is there.
        void reserve(std::size_t index);
        [[nodiscard]] std::optional<MessageEntry>& slot(std::size_t index) const {
            return (*pieces[index / piece_size].load(std::memory_order_acquire))[index % piece_size];
        }
    };
    using Spine = std::vector<std::shared_ptr<Chunk>>;

    // Never changed once built; a push that needs another chunk list builds a new one.
    std::shared_ptr<const Spine> spine_;
    // Position of the oldest line inside the first chunk.
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

// Whether the history already holds this received line, as a bouncer plays
// back what it has at every connection: a line of the same msgid, or (when
// one of the two has no msgid) of the same time tag, sender, text and kind of
// message. The time is compared only when `time_tagged`: a line without the
// tag is stamped on arrival, and two alike are two lines. Tagged lines are
// taken to be stored in time order, so the look back ends at the first tagged
// line older than this one; a line with a msgid and no time tag looks at the
// whole history.
[[nodiscard]] bool holds_played_back(const MessageHistory& history, const MessageEntry& line, bool time_tagged);
// Whether holds_played_back could hold for the line at all: a line with
// neither tag is always new, and no history need be looked up for it.
[[nodiscard]] inline bool may_be_played_back(const MessageEntry& line, bool time_tagged) {
    return time_tagged || !line.msgid.empty();
}

}  // namespace velorin::client
