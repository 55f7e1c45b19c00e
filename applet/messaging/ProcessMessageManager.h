#pragma once
// ProcessMessageManager: the dispatcher behind the library's entry points.
//
// It keeps the applet's identity from the start-up document, holds the
// gateway to the host, and dispatches a message by its name through the
// static command maps to the member function that handles it. It also
// addresses the library's own messages to the host (sendMessage and the
// operations built on it), filling in the applet's identity as the sender.
//
// The process-wide manager is the processor that GetMessageManager returns;
// mInstances would hold per-instance managers (this library registers none).
// Threads: any. What initialize and finalize write (the identity, the command
// maps, mInstances) is read under AppletStateLock (applet/entry/AppletGlobals.h)
// shared and written under it exclusively, so dispatches on different threads
// do not wait for each other; no operation holds it across a call into the
// host, a handler or a manager's destructor. The gateway's callbacks are read
// and written atomically. The sends run synchronously on the calling thread.

#include <map>
#include <string>

#include "applet/messaging/ClassFunctionMapper.h"
#include "applet/messaging/ExternalGatewayBase.h"
#include "applet/messaging/MessageObject.h"
#include "applet/messaging/ProcessMessageOutput.h"
#include "qltsignin/HostInterface.h"

class ProcessMessageManager {
 public:
  // Handlers that take the message's XML payload.
  using PayloadFunctionMapper =
      VORBUtils::ClassFunctionMapper<ProcessMessageOutput, const std::string&,
                                     ProcessMessageManager>;
  // Handlers that take the whole message object.
  using MessageObjectFunctionMapper =
      VORBUtils::ClassFunctionMapper<ProcessMessageOutput, const MessageObject&,
                                     ProcessMessageManager>;

  ProcessMessageManager();
  virtual ~ProcessMessageManager();
  ProcessMessageManager(const ProcessMessageManager&) = delete;
  ProcessMessageManager& operator=(const ProcessMessageManager&) = delete;

  // Registers the host's callbacks with the gateway, installs the log
  // callback as the utilities' log hook and reads the identity from the
  // start-up document (a field whose element is missing keeps its value). 1.
  virtual int initialize(const std::string& startup, const InitializationStructure* init);
  // Deletes the registered per-instance managers and empties mInstances. 0.
  virtual int finalize(const std::string& text);
  // Calls the handler registered for `message`: a payload handler on this
  // manager or on its own object, else a message-object handler on this
  // manager. False, after a log line, when there is none; `output` is then
  // untouched.
  virtual bool processMessage(const std::string& message, const std::string& xmlData,
                              ProcessMessageOutput& output, const MessageObject& messageObject);
  virtual ExternalGatewayBase* getGateway();

  // Every send returns the host's reply, "" when there is none.
  // Fills the empty source fields of `message` with the applet's identity
  // (the caller's object keeps them) and hands it to the host as it is.
  virtual std::string sendMessage(MessageObject& message);
  virtual std::string sendSyncMessageToCore(const std::string& message, const std::string& xmlData);
  virtual std::string sendAsyncMessageToCore(const std::string& message,
                                             const std::string& xmlData);
  virtual std::string sendSyncMessageToContainer(const std::string& message,
                                                 const std::string& xmlData);
  virtual std::string sendAsyncMessageToContainer(const std::string& message,
                                                  const std::string& xmlData);
  virtual std::string sendSyncMessageToApplet(const std::string& targetID,
                                              const std::string& targetVersion,
                                              const std::string& message,
                                              const std::string& xmlData);
  virtual std::string sendAsyncMessageToApplet(const std::string& targetID,
                                               const std::string& targetVersion,
                                               const std::string& message,
                                               const std::string& xmlData);
  // Addressed to the parent applet, which the host names once on request
  // ("GetAppletRelation"); asked again while no parent is known.
  virtual std::string sendMessageToParent(const MessageObject& message);
  virtual std::string sendMessageToParent(const std::string& message, const std::string& xmlData,
                                          bool isAsync);
  // A new per-instance manager, owned by the caller; null here.
  virtual ProcessMessageManager* createInstance();

  // The applet's resource folder: "<appletDIR>/<name>UI.bundle/Contents/Resources"
  // (name = the last component of appletDIR) when it exists, else
  // "<appletDIR>/resource"; "" when appletDIR is empty.
  std::string getResourceDir() const;

  // The registered manager for `instanceID`; with `create`, a new one from
  // the processor's createInstance is registered when none is. Null otherwise.
  static ProcessMessageManager* getInstance(const std::string& instanceID, bool create);
  // Delete a registered manager and forget it; false when it is not registered.
  static bool removeInstance(const std::string& instanceID);
  static bool removeInstance(ProcessMessageManager* manager);

  bool isHighDPI = false;
  std::string appletID;
  std::string appletVersion;
  std::string appletInstanceID;
  std::string appletDIR;
  ExternalGatewayBase gateway;
  std::string relativeName;
  std::string relativeVersion;

  static std::map<std::string, PayloadFunctionMapper::ClassData> mFunctionMapper;
  static std::map<std::string, MessageObjectFunctionMapper::ClassData> mFunctionMessageObjectMapper;
  static std::map<std::string, ProcessMessageManager*> mInstances;
};
