#include "platform/ports/MessagePort.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, LocalMessagePort::Handler> ports;
};

Registry& Ports() {
  // An object, not a pointer: the library may be unloaded (dlclose), and the
  // registry must go with it. Ports live only during a request, never at exit.
  static Registry registry;
  return registry;
}

}  // namespace

LocalMessagePort::LocalMessagePort(const std::string& name, Handler handler) : name_(name) {
  Registry& registry = Ports();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registered_ = registry.ports.emplace(name, std::move(handler)).second;
}

LocalMessagePort::~LocalMessagePort() { invalidate(); }

void LocalMessagePort::invalidate() {
  if (!registered_) return;
  Registry& registry = Ports();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.ports.erase(name_);
  registered_ = false;
}

bool SendPortMessage(const std::string& name, int32_t messageId) {
  Registry& registry = Ports();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto port = registry.ports.find(name);
  if (port == registry.ports.end()) return false;
  port->second(messageId);
  return true;
}

}  // namespace platform
