#include "applet/messaging/ProcessMessageManager.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "applet/entry/AppletGlobals.h"
#include "utils/files/FileUtils.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/StringUtils.h"
#include "utils/xml/XMLParser.h"

std::map<std::string, ProcessMessageManager::PayloadFunctionMapper::ClassData>
    ProcessMessageManager::mFunctionMapper;
std::map<std::string, ProcessMessageManager::MessageObjectFunctionMapper::ClassData>
    ProcessMessageManager::mFunctionMessageObjectMapper;
// Owns its managers: finalize and removeInstance delete them, and a pointer obtained from
// getInstance is valid only until then.
std::map<std::string, ProcessMessageManager*> ProcessMessageManager::mInstances;

ProcessMessageManager::ProcessMessageManager() = default;

ProcessMessageManager::~ProcessMessageManager() = default;

int ProcessMessageManager::initialize(const std::string& startup,
                                      const InitializationStructure* init) {
  gateway.registerHost(init);
  VORBUtils::SetLogger(init != nullptr ? reinterpret_cast<void*>(init->logMessageFnPtr) : nullptr,
                       nullptr);

  // The document is read into copies (a field whose query fails keeps its
  // value), which replace the identity in one write: a reader sees the old
  // identity or the new one, never a mix. An identity that stays as it was
  // is not written, so a repeated start does not hold off the readers.
  std::string before[4];
  bool highDPIBefore = false;
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    before[0] = appletID;
    before[1] = appletVersion;
    before[2] = appletInstanceID;
    before[3] = appletDIR;
    highDPIBefore = isHighDPI;
  }
  std::string identity[4] = {before[0], before[1], before[2], before[3]};
  VORBUtils::XMLParser arguments;
  arguments.initWithXMLString(startup);
  arguments.stringValueForXQuery("//CommandLineArguments/appletID", identity[0]);
  arguments.stringValueForXQuery("//CommandLineArguments/appletVersion", identity[1]);
  arguments.stringValueForXQuery("//CommandLineArguments/appletInstanceID", identity[2]);
  arguments.stringValueForXQuery("//CommandLineArguments/appletDIR", identity[3]);
  std::string highDPI;
  arguments.stringValueForXQuery("//CommandLineArguments/isHighDPI", highDPI);
  const bool highDPIAfter = highDPI == "1";
  if (std::equal(identity, identity + 4, before) && highDPIAfter == highDPIBefore) return 1;

  std::lock_guard<ReadMostlyLock> state(AppletStateLock());
  appletID.swap(identity[0]);
  appletVersion.swap(identity[1]);
  appletInstanceID.swap(identity[2]);
  appletDIR.swap(identity[3]);
  isHighDPI = highDPIAfter;
  return 1;
}

int ProcessMessageManager::finalize(const std::string&) {
  // The managers are deleted, in key order, after they left the map.
  std::map<std::string, ProcessMessageManager*> registered;
  {
    std::lock_guard<ReadMostlyLock> state(AppletStateLock());
    registered.swap(mInstances);
  }
  for (auto& entry : registered) delete entry.second;
  return 0;
}

bool ProcessMessageManager::processMessage(const std::string& message, const std::string& xmlData,
                                           ProcessMessageOutput& output,
                                           const MessageObject& messageObject) {
  // The handler is looked up under the state lock (initialize writes the
  // maps) and called without it.
  PayloadFunctionMapper::ClassData payloadHandler;
  MessageObjectFunctionMapper::ClassData objectHandler;
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    auto payload = mFunctionMapper.find(message);
    if (payload != mFunctionMapper.end()) payloadHandler = payload->second;
    auto object = mFunctionMessageObjectMapper.find(message);
    if (object != mFunctionMessageObjectMapper.end()) objectHandler = object->second;
  }
  ProcessMessageOutput reply;
  bool handled = false;
  if (payloadHandler.method != nullptr) {
    ProcessMessageManager* target = payloadHandler.object != nullptr ? payloadHandler.object : this;
    reply = (target->*(payloadHandler.method))(xmlData);
    handled = true;
  } else if (objectHandler.method != nullptr && objectHandler.object == nullptr) {
    reply = (this->*(objectHandler.method))(messageObject);
    handled = true;
  }
  if (handled) {
    output.outputStr = reply.outputStr;
    output.staticText = reply.staticText;
    return true;
  }
  if (LogMessageFnPtr log = VORBUtils::LoadAtomically(kLogMessageFnPtr)) {
    log(vorb::DEBUG, kModuleName, "ProcessMessageManager", "MethodNotFound", "",
        "WARN: %s message is not defined", message.c_str());
  }
  return false;
}

ExternalGatewayBase* ProcessMessageManager::getGateway() { return &gateway; }

std::string ProcessMessageManager::sendMessage(MessageObject& message) {
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    if (message.sourceID.empty()) message.sourceID = appletID;
    if (message.sourceVersion.empty()) message.sourceVersion = appletVersion;
    if (message.sourceInstanceID.empty()) message.sourceInstanceID = appletInstanceID;
  }
  return gateway.sendMessageToHost(message);
}

namespace {

// Leaves the source fields empty for sendMessage to fill. Fields not set here keep their defaults,
// so enableLog is true and targetInstanceID is empty.
MessageObject Addressed(const char* targetType, const std::string& targetID,
                        const std::string& targetVersion, const std::string& message,
                        const std::string& xmlData, bool isAsync) {
  MessageObject object;
  object.targetType = targetType;
  object.targetID = targetID;
  object.targetVersion = targetVersion;
  object.message = message;
  object.xmlData = xmlData;
  object.isAsync = isAsync;
  return object;
}

}  // namespace

std::string ProcessMessageManager::sendSyncMessageToCore(const std::string& message,
                                                         const std::string& xmlData) {
  MessageObject object = Addressed("Core", "", "", message, xmlData, false);
  return sendMessage(object);
}

std::string ProcessMessageManager::sendAsyncMessageToCore(const std::string& message,
                                                          const std::string& xmlData) {
  // isAsync is only a mark for the host: this call too returns after the send callback has
  // returned, with its reply.
  MessageObject object = Addressed("Core", "", "", message, xmlData, true);
  return sendMessage(object);
}

std::string ProcessMessageManager::sendSyncMessageToContainer(const std::string& message,
                                                              const std::string& xmlData) {
  MessageObject object = Addressed("Container", "", "", message, xmlData, false);
  return sendMessage(object);
}

std::string ProcessMessageManager::sendAsyncMessageToContainer(const std::string& message,
                                                               const std::string& xmlData) {
  MessageObject object = Addressed("Container", "", "", message, xmlData, true);
  return sendMessage(object);
}

std::string ProcessMessageManager::sendSyncMessageToApplet(const std::string& targetID,
                                                           const std::string& targetVersion,
                                                           const std::string& message,
                                                           const std::string& xmlData) {
  // The target ID and version go to the host as given; nothing here checks that such an applet
  // exists.
  MessageObject object = Addressed("Applet", targetID, targetVersion, message, xmlData, false);
  return sendMessage(object);
}

std::string ProcessMessageManager::sendAsyncMessageToApplet(const std::string& targetID,
                                                            const std::string& targetVersion,
                                                            const std::string& message,
                                                            const std::string& xmlData) {
  MessageObject object = Addressed("Applet", targetID, targetVersion, message, xmlData, true);
  return sendMessage(object);
}

std::string ProcessMessageManager::sendMessageToParent(const MessageObject& message) {
  MessageObject addressed(message);
  bool known = false;
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    known = !relativeName.empty();
    addressed.targetID = relativeName;
    addressed.targetVersion = relativeVersion;
  }
  if (!known) {
    std::string relation = sendSyncMessageToCore("GetAppletRelation", "");
    VORBUtils::XMLParser reply;
    void* root = nullptr;
    std::map<std::string, std::string> fields;
    if (reply.initWithXMLString(relation) && reply.getRootNode(root)) {
      fields = reply.getMapFromNode(root);
    }
    addressed.targetID = fields["relative_name"];
    addressed.targetVersion = fields["relative_version"];
    std::lock_guard<ReadMostlyLock> state(AppletStateLock());
    relativeName = addressed.targetID;
    relativeVersion = addressed.targetVersion;
  }
  return sendMessage(addressed);
}

std::string ProcessMessageManager::sendMessageToParent(const std::string& message,
                                                       const std::string& xmlData, bool isAsync) {
  // The empty target ID and version are filled in by the other overload, but targetType has to be
  // set here because that overload does not touch it.
  MessageObject object = Addressed("Applet", "", "", message, xmlData, isAsync);
  return sendMessageToParent(object);
}

// With this version getInstance can register nothing. An override must return an object made with
// new, because the registry releases its managers with delete.
ProcessMessageManager* ProcessMessageManager::createInstance() { return nullptr; }

std::string ProcessMessageManager::getResourceDir() const {
  std::string folder;
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    folder = appletDIR;
  }
  std::string name;
  VORBUtils::FileUtils::GetFileNameFromPath(folder, name, nullptr);
  name = StringUtils::Trim(name, "/\\");
  std::string bundle = folder;
  VORBUtils::FileUtils::AppendPath(bundle, name + "UI.bundle/Contents/Resources", nullptr);
  if (VORBUtils::FileUtils::PathExists(bundle, nullptr)) return bundle;
  std::string resource = folder;
  VORBUtils::FileUtils::AppendPath(resource, "resource", nullptr);
  return resource;
}

ProcessMessageManager* ProcessMessageManager::getInstance(const std::string& instanceID,
                                                          bool create) {
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    auto found = mInstances.find(instanceID);
    if (found != mInstances.end()) return found->second;
  }
  if (!create) return nullptr;
  ProcessMessageManager* processor = GetMessageManager();
  ProcessMessageManager* manager = processor != nullptr ? processor->createInstance() : nullptr;
  if (manager == nullptr) return nullptr;
  std::string key = instanceID;
  if (key.empty()) StringUtils::GUIDString(key);
  ProcessMessageManager* registered = nullptr;
  {
    std::lock_guard<ReadMostlyLock> state(AppletStateLock());
    if (key.empty()) key = StringUtils::IntToNativeString(static_cast<int>(mInstances.size()));
    // Another thread may have registered the same ID meanwhile: its manager stays.
    auto inserted = mInstances.emplace(key, manager);
    registered = inserted.first->second;
    if (inserted.second) manager->appletInstanceID = key;
  }
  if (registered != manager) delete manager;
  return registered;
}

bool ProcessMessageManager::removeInstance(const std::string& instanceID) {
  ProcessMessageManager* manager = nullptr;
  {
    std::lock_guard<ReadMostlyLock> state(AppletStateLock());
    auto found = mInstances.find(instanceID);
    if (found == mInstances.end()) return false;
    manager = found->second;
    mInstances.erase(found);
  }
  delete manager;
  return true;
}

bool ProcessMessageManager::removeInstance(ProcessMessageManager* manager) {
  if (manager == nullptr) return false;
  // A copy: the manager, and with it its instance ID, goes away on the way.
  std::string instanceID = manager->appletInstanceID;
  // The match is by ID and not by pointer, so it depends on appletInstanceID still holding the key
  // that getInstance stored.
  return removeInstance(instanceID);
}
