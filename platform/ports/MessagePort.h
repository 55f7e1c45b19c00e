#pragma once
// Named message ports within one process: the stand-in for the platform's
// local message ports, through which one thread asks another to do something
// (the HTTP client's cancel port is the one user).
//
// A LocalMessagePort registers a handler under a name for as long as it lives
// (or until invalidate()). SendPortMessage delivers a message id to the port
// of that name: the handler runs on the sending thread, under the registry's
// lock, so a handler never runs after its port was invalidated or destroyed.
// Handlers must be short and must not create, invalidate or send to ports.
//
// Thread-safe: ports may be made, invalidated and sent to from any thread.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class LocalMessagePort {
 public:
  using Handler = std::function<void(int32_t messageId)>;

  // Registers `handler` under `name`. When the name is already taken the port
  // is not valid and nothing is registered.
  LocalMessagePort(const std::string& name, Handler handler);
  ~LocalMessagePort();
  LocalMessagePort(const LocalMessagePort&) = delete;
  LocalMessagePort& operator=(const LocalMessagePort&) = delete;

  bool valid() const { return registered_; }
  // Removes the registration; after it returns the handler is never called.
  // Only the thread that owns the port calls it.
  void invalidate();

 private:
  std::string name_;
  bool registered_ = false;
};

// Calls the handler of the port named `name` with `messageId`; false when no
// valid port has that name.
bool SendPortMessage(const std::string& name, int32_t messageId);

}  // namespace platform
