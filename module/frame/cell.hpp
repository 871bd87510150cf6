// Once-only cells: the process-wide homes of the module's class objects.
#pragma once

#include <atomic>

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
// runs no Python code of this module's: at most it imports quiva for a class that
// quiva makes), the inner call raises RuntimeError instead of waiting on a guard its
// own thread holds.
//
// The guard is an atomic flag that waiters sleep on (a futex where there is one): it
// is taken only while a class is first made, and it keeps <mutex> and <thread> out of
// every unit that declares a class.
class OnceCell {
 public:
  // Borrowed reference to the cell's object; nullptr with a Python error set when
  // `create` failed (the cell then stays empty and a later call tries again).
  // `create` answers a new reference that the cell keeps for the life of the process.
  template <class Create>
  PyObject* get(Create&& create) {
    if (PyObject* object = value_.load(std::memory_order_acquire)) return object;
    const unsigned long thread = PyThread_get_thread_ident();
    if (filler_.load(std::memory_order_relaxed) == thread) {
      PyErr_SetString(PyExc_RuntimeError, "quiva: a class was needed while it was being created");
      return nullptr;
    }
    {
      ReleasedInterpreter released;
      while (guard_.test_and_set(std::memory_order_acquire)) guard_.wait(true, std::memory_order_relaxed);
    }
    Held held(*this, thread);
    PyObject* object = value_.load(std::memory_order_acquire);
    if (object == nullptr) {
      object = create();
      if (object != nullptr) value_.store(object, std::memory_order_release);
    }
    return object;
  }

  [[nodiscard]] PyObject* peek() const noexcept { return value_.load(std::memory_order_acquire); }

 private:
  // The guard, held by the current thread until the scope ends, however it ends.
  class Held {
   public:
    Held(OnceCell& cell, unsigned long thread) noexcept : cell_(cell) {
      cell_.filler_.store(thread, std::memory_order_relaxed);
    }
    ~Held() {
      cell_.filler_.store(0, std::memory_order_relaxed);
      cell_.guard_.clear(std::memory_order_release);
      cell_.guard_.notify_all();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    OnceCell& cell_;
  };

  std::atomic<PyObject*> value_{nullptr};
  std::atomic<unsigned long> filler_{0};  // the thread filling the cell, 0 for none
  std::atomic_flag guard_{};
};

}  // namespace quiva::py
