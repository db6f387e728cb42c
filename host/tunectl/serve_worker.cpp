#include "host/tunectl/serve_worker.h"

#include <chrono>

void BoardWorker::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void BoardWorker::RunQueue(const std::function<bool()>& keepGoing, int pollMs) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                if (!keepGoing()) return;
                wake_.wait_for(lock, std::chrono::milliseconds(pollMs));
                continue;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
        ++tasksRun_;
    }
}
