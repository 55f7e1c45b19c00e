#pragma once
// ServiceSlot: where one desktop service is found.
//
// Every service interface of this folder has one Linux implementation,
// reached through Current(), and tests may install a fake in its place. The
// installed object is not owned and must outlive its use; installing null
// brings the Linux implementation back. Thread-safe (an atomic pointer).

#include <atomic>

namespace platform {

template <typename Service>
class ServiceSlot {
 public:
  // The installed service, else `fallback`.
  static Service& Get(Service& fallback) {
    Service* installed = Slot().load();
    return installed != nullptr ? *installed : fallback;
  }
  static void Install(Service* service) { Slot().store(service); }

 private:
  static std::atomic<Service*>& Slot() {
    static std::atomic<Service*> slot{nullptr};
    return slot;
  }
};

}  // namespace platform
