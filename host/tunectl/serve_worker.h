// The one thread that owns the plug-in and the board while tunectl serves: the
// plug-in is single-threaded, so every request hands its work to this queue
// and waits for it. The thread that loaded the plug-in runs the queue.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

class BoardWorker {
public:
    // Runs `work` on the worker and returns what it returns; the caller waits.
    template <typename Work>
    auto Run(Work work) -> decltype(work()) {
        using Result = decltype(work());
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        std::future<Result> result = task->get_future();
        Post([task] { (*task)(); });
        return result.get();
    }

    // Runs the queue on the calling thread until `keepGoing` answers false (asked between tasks,
    // at least every `pollMs`), then finishes what is queued.
    void RunQueue(const std::function<bool()>& keepGoing, int pollMs = 50);
    uint64_t TasksRun() const { return tasksRun_.load(); }

private:
    void Post(std::function<void()> task);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::atomic<uint64_t> tasksRun_{0};
};
