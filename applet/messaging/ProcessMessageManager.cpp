#include "applet/messaging/ProcessMessageManager.h"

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
std::map<std::string, ProcessMessageManager*> ProcessMessageManager::mInstances;

ProcessMessageManager::ProcessMessageManager() = default;

ProcessMessageManager::~ProcessMessageManager() = default;

int ProcessMessageManager::initialize(const std::string& startup,
                                      const InitializationStructure* init) {
  std::lock_guard<std::recursive_mutex> state(AppletStateLock());
  gateway.registerHost(init);
  VORBUtils::SetLogger(init != nullptr ? reinterpret_cast<void*>(init->logMessageFnPtr) : nullptr,
                       nullptr);

  VORBUtils::XMLParser arguments;
  arguments.initWithXMLString(startup);
  arguments.stringValueForXQuery("//CommandLineArguments/appletID", appletID);
  arguments.stringValueForXQuery("//CommandLineArguments/appletVersion", appletVersion);
  arguments.stringValueForXQuery("//CommandLineArguments/appletInstanceID", appletInstanceID);
  arguments.stringValueForXQuery("//CommandLineArguments/appletDIR", appletDIR);
  std::string highDPI;
  arguments.stringValueForXQuery("//CommandLineArguments/isHighDPI", highDPI);
  isHighDPI = highDPI == "1";
  return 1;
}

int ProcessMessageManager::finalize(const std::string&) {
  std::lock_guard<std::recursive_mutex> state(AppletStateLock());
  for (auto& entry : mInstances) {
    ProcessMessageManager* manager = entry.second;
    entry.second = nullptr;
    delete manager;
  }
  mInstances.clear();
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
    std::lock_guard<std::recursive_mutex> state(AppletStateLock());
    auto payload = mFunctionMapper.find(message);
    if (payload != mFunctionMapper.end()) payloadHandler = payload->second;
    auto object = mFunctionMessageObjectMapper.find(message);
    if (object != mFunctionMessageObjectMapper.end()) objectHandler = object->second;
  }
  ProcessMessageOutput reply;
  bool handled = false;
  if (payloadHandler.method != nullptr) {
    ProcessMessageManager* target =
        payloadHandler.object != nullptr ? payloadHandler.object : this;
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
    std::lock_guard<std::recursive_mutex> state(AppletStateLock());
    if (message.sourceID.empty()) message.sourceID = appletID;
    if (message.sourceVersion.empty()) message.sourceVersion = appletVersion;
    if (message.sourceInstanceID.empty()) message.sourceInstanceID = appletInstanceID;
  }
  return gateway.sendMessageToHost(message);
}

namespace {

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
    std::lock_guard<std::recursive_mutex> state(AppletStateLock());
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
    std::lock_guard<std::recursive_mutex> state(AppletStateLock());
    relativeName = addressed.targetID;
    relativeVersion = addressed.targetVersion;
  }
  return sendMessage(addressed);
}

std::string ProcessMessageManager::sendMessageToParent(const std::string& message,
                                                       const std::string& xmlData, bool isAsync) {
  MessageObject object = Addressed("Applet", "", "", message, xmlData, isAsync);
  return sendMessageToParent(object);
}

ProcessMessageManager* ProcessMessageManager::createInstance() { return nullptr; }

std::string ProcessMessageManager::getResourceDir() const {
  std::string folder;
  {
    std::lock_guard<std::recursive_mutex> state(AppletStateLock());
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
  std::lock_guard<std::recursive_mutex> state(AppletStateLock());
  auto found = mInstances.find(instanceID);
  if (found != mInstances.end()) return found->second;
  if (!create) return nullptr;
  ProcessMessageManager* processor = GetMessageManager();
  ProcessMessageManager* manager = processor != nullptr ? processor->createInstance() : nullptr;
  if (manager == nullptr) return nullptr;
  std::string key = instanceID;
  if (key.empty()) StringUtils::GUIDString(key);
  if (key.empty()) key = StringUtils::IntToNativeString(static_cast<int>(mInstances.size()));
  mInstances[key] = manager;
  manager->appletInstanceID = key;
  return manager;
}

bool ProcessMessageManager::removeInstance(const std::string& instanceID) {
  std::lock_guard<std::recursive_mutex> state(AppletStateLock());
  auto found = mInstances.find(instanceID);
  if (found == mInstances.end()) return false;
  delete found->second;
  mInstances.erase(found);
  return true;
}

bool ProcessMessageManager::removeInstance(ProcessMessageManager* manager) {
  if (manager == nullptr) return false;
  // A copy: the manager, and with it its instance ID, goes away on the way.
  std::string instanceID = manager->appletInstanceID;
  return removeInstance(instanceID);
}
