#include "utils/locks/NativeThread.h"

#include <cxxabi.h>

#include <memory>

namespace VORBUtils {

// A cancel's unwinding carries no C++ object: the handler that passes it on
// binds its reference to none, which is the runtime's design, not a fault.
__attribute__((no_sanitize("null"))) void* threadProcHandlerMac(void* argument) {
  if (argument == nullptr) return nullptr;
  std::unique_ptr<NativeThreadData> record(static_cast<NativeThreadData*>(argument));
  try {
    record->function(record->argument);
  } catch (abi::__forced_unwind&) {
    throw;  // a cancel: the unwinding must go on to the thread's end
  } catch (...) {
    // No exception may leave a thread's entry; the function just ends.
  }
  return nullptr;
}

NativeThreadData::NativeThreadData(NativeThreadFunction function, void* argument)
    : function(function), argument(argument) {}

NativeThreadData::~NativeThreadData() {
  function = nullptr;
  argument = nullptr;
}

NativeThread::NativeThread() : handle(), started(false), handedOut(false) {}

NativeThread::~NativeThread() { drop(); }

void NativeThread::drop() {
  if (started && !handedOut) pthread_detach(handle);
  forget();
}

void NativeThread::forget() {
  handle = pthread_t();
  started = false;
  handedOut = false;
}

bool NativeThread::createNativeThread(NativeThreadFunction function, void* argument,
                                      pthread_t* handleOut) {
  if (function == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
  auto record = std::make_unique<NativeThreadData>(function, argument);
  pthread_t created;
  const int result = pthread_create(&created, &attributes, threadProcHandlerMac, record.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) return false;
  record.release();  // the new thread owns it
  drop();
  handle = created;
  started = true;
  handedOut = handleOut != nullptr;
  if (handedOut) *handleOut = created;
  return true;
}

bool NativeThread::waitForFinish(int* error, bool cancel) {
  if (!started) return false;
  if (cancel && pthread_cancel(handle) == 0) {
    drop();
    return true;
  }
  const int result = pthread_join(handle, nullptr);
  if (result == 0) forget();
  if (error != nullptr) *error = result;
  return result == 0;
}

bool NativeThread::suspendNativeThread(int* /*error*/) { return false; }

}  // namespace VORBUtils
