#pragma once
// The language of the user interface, shared by the windows and the worker
// thread: 0 Russian, 1 English.

#include <atomic>

namespace platform {
inline std::atomic<int> LangIndex{0};
} // namespace platform
