#pragma once

#include "util/result.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace velorin {

// An unbounded first-in-first-out channel of moved values between threads:
// any number of senders (copies of one Sender), one Receiver. Sending never
// blocks. Each end learns when the other side has gone: a send fails once the
// receiver is dropped, and the receiver sees Disconnected once every sender is
// dropped and nothing is left to take.

enum class SendError { Disconnected };
enum class RecvError { Empty, Timeout, Disconnected };

namespace detail {

template <class T>
struct ChannelCore {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel();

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
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_alive) {
                return fail(SendError::Disconnected);
            }
            core_->queue.push_back(std::move(value));
        }
        core_->ready.notify_one();
        return {};
    }

    [[nodiscard]] bool receiver_alive() const {
        std::lock_guard lock(core_->mutex);
        return core_->receiver_alive;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();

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

    [[nodiscard]] bool senders_alive() const {
        std::lock_guard lock(core_->mutex);
        return core_->senders > 0;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();

    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    Result<T, RecvError> take_locked(RecvError when_empty) {
        if (core_->queue.empty()) {
            return fail(core_->senders == 0 ? RecvError::Disconnected : when_empty);
        }
        T value = std::move(core_->queue.front());
        core_->queue.pop_front();
        return value;
    }

    void close() {
        if (!core_) {
            return;
        }
        // Values nobody will take are destroyed here, outside the lock.
        std::deque<T> dropped;
        {
            std::lock_guard lock(core_->mutex);
            core_->receiver_alive = false;
            dropped.swap(core_->queue);
        }
        core_.reset();
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto core = std::make_shared<detail::ChannelCore<T>>();
    return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace velorin
