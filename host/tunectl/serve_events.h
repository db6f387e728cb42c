// Events handed from the board's worker to the request that streams them
// (an update's progress): pushed on one thread, taken on another, closed after
// the last.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

class EventChannel {
public:
    void Push(std::string event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        wake_.notify_all();
    }
    void Close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        wake_.notify_all();
    }
    enum class Taken { Event, Nothing, Closed };
    // The next event, waiting up to `wait` for one.
    Taken Take(std::string& event, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, wait, [this] { return !events_.empty() || closed_; });
        if (!events_.empty()) {
            event = std::move(events_.front());
            events_.pop_front();
            return Taken::Event;
        }
        return closed_ ? Taken::Closed : Taken::Nothing;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> events_;
    bool closed_ = false;
};

// One server-sent event: "event: NAME", "data: TEXT", a blank line.
inline std::string ServerSentEvent(const char* name, const std::string& data) {
    return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}
