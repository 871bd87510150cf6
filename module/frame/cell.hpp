// Once-only cells: the process-wide homes of the module's class objects.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "module/python.hpp"

namespace quiva::py {

// Gives up the interpreter lock for its lifetime and takes it back on every way out,
// an exception included.
class ReleasedInterpreter {
 public:
  ReleasedInterpreter() noexcept : thread_(PyEval_SaveThread()) {}
  ~ReleasedInterpreter() { PyEval_RestoreThread(thread_); }
  ReleasedInterpreter(const ReleasedInterpreter&) = delete;
  ReleasedInterpreter& operator=(const ReleasedInterpreter&) = delete;

 private:
  PyThreadState* thread_;
};

// A process-wide cell filled once under a guard. A filled cell is read without a lock.
// A thread that finds it empty releases the interpreter lock while it waits on the
// guard, so the thread filling the cell can always take the lock it needs.
//
// Re-entry: were `create` to reach the same cell again on the thread filling it (it
// runs no Python code today, so it cannot), the inner call raises RuntimeError
// instead of waiting on a guard its own thread holds.
class OnceCell {
 public:
  // Borrowed reference to the cell's object; nullptr with a Python error set when
  // `create` failed (the cell then stays empty and a later call tries again).
  // `create` answers a new reference that the cell keeps for the life of the process.
  template <class Create>
  PyObject* get(Create&& create) {
    if (PyObject* object = value_.load(std::memory_order_acquire)) return object;
    if (filler_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
      PyErr_SetString(PyExc_RuntimeError, "quiva: a class was needed while it was being created");
      return nullptr;
    }
    std::unique_lock lock(guard_, std::defer_lock);
    {
      ReleasedInterpreter released;
      lock.lock();
    }
    PyObject* object = value_.load(std::memory_order_acquire);
    if (object == nullptr) {
      Filling filling(filler_);
      object = create();
      if (object != nullptr) value_.store(object, std::memory_order_release);
    }
    return object;
  }

  [[nodiscard]] PyObject* peek() const noexcept { return value_.load(std::memory_order_acquire); }

 private:
  // Marks the current thread as the one filling the cell, until the scope ends.
  class Filling {
   public:
    explicit Filling(std::atomic<std::thread::id>& filler) noexcept : filler_(filler) {
      filler_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ~Filling() { filler_.store(std::thread::id(), std::memory_order_relaxed); }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

   private:
    std::atomic<std::thread::id>& filler_;
  };

  std::atomic<PyObject*> value_{nullptr};
  std::atomic<std::thread::id> filler_{};
  std::mutex guard_;
};

}  // namespace quiva::py
