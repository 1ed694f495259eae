// A function put in place of the usual behaviour, by tests or a front end: set and read
// from any thread, and called outside the lock.
#pragma once

#include <mutex>
#include <utility>

template <typename Function> class Hook {
public:
    void Set(Function function) {
        std::lock_guard lock(mutex);
        current = std::move(function);
    }
    Function Get() const {
        std::lock_guard lock(mutex);
        return current;
    }

private:
    mutable std::mutex mutex;
    Function current;
};
