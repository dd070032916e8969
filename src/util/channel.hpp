#pragma once

#include "util/result.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velorin {

// A first-in-first-out channel of moved values between threads: any number of
// senders (copies of one Sender), one Receiver. Sending never blocks. Each end
// learns when the other side has gone: a send fails once the receiver is
// dropped, and the receiver sees Disconnected once every sender is dropped and
// nothing is left to take.
//
// What waits in the channel is held by ChannelQueue<T>::type: a plain queue
// unless a value type names a queue of its own that folds what it holds (one
// whose newer values make older ones pointless).

enum class SendError { Disconnected };
enum class RecvError { Empty, Timeout, Disconnected };

// The plain queue. A queue type offers push (returning what it let go of, which
// the channel destroys outside its lock), empty, pop and take_all.
template <class T>
class FifoQueue {
public:
    struct Nothing {};
    Nothing push(T value) {
        items_.push_back(std::move(value));
        return {};
    }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    T pop() {
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }
    std::vector<T> take_all() {
        std::vector<T> all(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
        items_.clear();
        return all;
    }

private:
    std::deque<T> items_;
};

template <class T>
struct ChannelQueue {
    using type = FifoQueue<T>;
};

namespace detail {

template <class T>
struct ChannelCore {
    using Queue = typename ChannelQueue<T>::type;
    explicit ChannelCore(Queue given) : queue(std::move(given)) {}
    std::mutex mutex;
    std::condition_variable ready;
    Queue queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;
// A queue that needs settings of its own is given made.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(typename ChannelQueue<T>::type queue = {});

template <class T>
class Sender {
public:
    Sender(const Sender& other) : core_(other.core_) { attach(); }
    Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Sender() { detach(); }

    // Fails when the receiver is gone; the value is then dropped.
    Result<void, SendError> send(T value) const {
        {
            std::unique_lock lock(core_->mutex);
            if (!core_->receiver_alive) {
                return fail(SendError::Disconnected);
            }
            [[maybe_unused]] auto released = core_->queue.push(std::move(value));
            // What the queue let go of may be large: it is freed outside the lock.
            lock.unlock();
        }
        core_->ready.notify_one();
        return {};
    }

    // Sends the values as one: a receiver takes either none of them or all,
    // never some with the rest still to come.
    Result<void, SendError> send_all(std::vector<T> values) const {
        {
            std::unique_lock lock(core_->mutex);
            if (!core_->receiver_alive) {
                return fail(SendError::Disconnected);
            }
            std::vector<decltype(core_->queue.push(std::move(values.front())))> released;
            released.reserve(values.size());
            for (T& value : values) released.push_back(core_->queue.push(std::move(value)));
            lock.unlock();
        }
        core_->ready.notify_one();
        return {};
    }

    [[nodiscard]] bool receiver_alive() const {
        std::lock_guard lock(core_->mutex);
        return core_->receiver_alive;
    }

    // Runs `look` on what waits in the channel, under its lock.
    template <class Look>
    auto inspect(Look look) const {
        std::lock_guard lock(core_->mutex);
        return look(std::as_const(core_->queue));
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(typename ChannelQueue<T>::type);

    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    void attach() {
        if (!core_) {
            return;
        }
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }

    void detach() {
        if (!core_) {
            return;
        }
        bool last = false;
        {
            std::lock_guard lock(core_->mutex);
            last = --core_->senders == 0;
        }
        // Wake a receiver waiting in recv_timeout so it sees the disconnection.
        if (last) {
            core_->ready.notify_all();
        }
        core_.reset();
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
public:
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : core_(std::move(other.core_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Takes the oldest value without waiting: Empty when none is waiting,
    // Disconnected when none is waiting and every sender is gone.
    Result<T, RecvError> try_recv() {
        std::lock_guard lock(core_->mutex);
        return take_locked(RecvError::Empty);
    }

    // Waits at most `timeout` for a value.
    template <class Rep, class Period>
    Result<T, RecvError> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(core_->mutex);
        core_->ready.wait_for(lock, timeout, [this] { return !core_->queue.empty() || core_->senders == 0; });
        return take_locked(RecvError::Timeout);
    }

    // Takes everything waiting at once, without waiting; empty when nothing is.
    std::vector<T> try_recv_all() {
        std::lock_guard lock(core_->mutex);
        return core_->queue.take_all();
    }

    [[nodiscard]] bool senders_alive() const {
        std::lock_guard lock(core_->mutex);
        return core_->senders > 0;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(typename ChannelQueue<T>::type);

    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    Result<T, RecvError> take_locked(RecvError when_empty) {
        if (core_->queue.empty()) {
            return fail(core_->senders == 0 ? RecvError::Disconnected : when_empty);
        }
        return core_->queue.pop();
    }

    void close() {
        if (!core_) {
            return;
        }
        // Values nobody will take are destroyed here, outside the lock.
        std::vector<T> dropped;
        {
            std::lock_guard lock(core_->mutex);
            core_->receiver_alive = false;
            dropped = core_->queue.take_all();
        }
        core_.reset();
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(typename ChannelQueue<T>::type queue) {
    auto core = std::make_shared<detail::ChannelCore<T>>(std::move(queue));
    return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace velorin
