#pragma once
// NativeThread: one joinable POSIX thread running a plain function with one
// untyped argument; NativeThreadData: the record that carries function and
// argument into the new thread, which owns and frees it.
//
// The object holds the handle of the thread it started last until that
// thread is joined, cancelled, or dropped. When the object drops a thread
// without joining it (an accepted cancel, a second start, the destructor),
// a thread whose handle went to the caller through handleOut stays
// joinable: that handle is the caller's to join. A thread whose handle
// nobody else holds is detached instead, so its resources go back to the
// system when it ends; a handle read through getHandle names it only while
// the object holds it. A cancelled thread still frees its record. An
// exception that escapes the function ends only the function, not the
// process; the unwinding of a cancel passes on.
//
// Threads: the object is not locked; one owner thread calls its operations.
// The function runs on the new thread; what it shares is the caller's to
// protect.

#include <pthread.h>

namespace VORBUtils {

using NativeThreadFunction = void (*)(void*);

class NativeThreadData {
 public:
  NativeThreadData(NativeThreadFunction function, void* argument);
  ~NativeThreadData();

  NativeThreadFunction function;
  void* argument;
};

// The new thread's entry: runs the record's function with its argument and
// frees the record (a NativeThreadData* it owns), also when the thread is
// cancelled inside the function. A null record ends the thread at once.
void* threadProcHandlerMac(void* record);

class NativeThread {
 public:
  NativeThread();
  ~NativeThread();
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;

  // Starts a joinable thread running function(argument); its handle is kept
  // and, when handleOut is not null, written there. False, with nothing
  // started and the handles as they were, for a null function or when the
  // system refuses the thread. A thread still held is dropped once the new
  // one has replaced it (detached unless its handle was handed out).
  bool createNativeThread(NativeThreadFunction function, void* argument, pthread_t* handleOut);

  // False when no thread is held. With cancel, asks the thread to cancel;
  // once the request is accepted the thread is dropped (detached unless its
  // handle was handed out) and the answer is true at once (error not
  // written). Otherwise joins the thread: *error (when not null) = the
  // join's result; true when it joined, and the handle is dropped then.
  bool waitForFinish(int* error, bool cancel);

  // Does nothing; false.
  bool suspendNativeThread(int* error);

  // The handle held; a value-initialised pthread_t when none is held (use
  // hasThread to tell).
  pthread_t getHandle() const { return handle; }
  bool hasThread() const { return started; }

 private:
  // Detaches the held thread unless its handle was handed out, then forgets it.
  void drop();
  void forget();

  pthread_t handle;
  bool started;
  bool handedOut;
};

}  // namespace VORBUtils
