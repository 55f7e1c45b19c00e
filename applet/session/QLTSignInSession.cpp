#include "applet/session/QLTSignInSession.h"

#include <map>
#include <utility>
#include <vector>

#include "applet/credentials/StorageService.h"
#include "applet/entry/AppletGlobals.h"
#include "applet/messaging/MessageObject.h"
#include "applet/processor/KeyfoldBLMessageProcessor.h"
#include "platform/settings/SettingNames.h"
#include "platform/settings/Settings.h"
#include "qltsignin/ResultStatus.h"
#include "utils/http/HTTPConnector.h"
#include "utils/http/HTTPRequest.h"
#include "utils/http/HTTPSyntax.h"
#include "utils/logging/LogLevel.h"
#include "utils/strings/StringUtils.h"
#include "utils/xml/XMLParser.h"

namespace SignInSessionNS {

SignInSession* SignInSession::GetInstance(const SignInSession_Type& type, const std::string& xml) {
  SignInSessionDataNS::SessionData* data = SignInSessionDataNS::SessionData::GetInstance(type, xml);
  if (data != nullptr && type == kQLTSignInSession) {
    return QLTSignInSessionNS::QLTSignInSession::GetInstance(data);
  }
  // No session took the data over, so it is given back here; the caller gets null for a type other
  // than kQLTSignInSession.
  SignInSessionDataNS::SessionData::ReleaseInstance(&data);
  return nullptr;
}

}  // namespace SignInSessionNS

namespace QLTSignInSessionNS {

namespace {

// authStatus when no HTTP request was made.
constexpr int kNoRequest = QLT_AUTH_NO_REQUEST;
constexpr int kStatusDone = QLT_STATUS_OK;
constexpr int kStatusBadInput = QLT_STATUS_BAD_INPUT;
constexpr int kStatusSignOutPayload = QLT_STATUS_SIGN_OUT_UNREADABLE;
// The HTTP step's answer to an empty argument (the connector's own number
// for invalid arguments).
constexpr int kEmptyArgument = QLT_AUTH_INVALID_ARGUMENTS;

// Every other authStatus is the connector's result, handed on unchanged: the
// numbers that hosts read are the connector's own.
static_assert(QLT_AUTH_OK == VORBUtils::kHTTPConnectorSuccess);
static_assert(QLT_AUTH_TIMED_OUT == VORBUtils::kHTTPConnectorTimeout);
static_assert(QLT_AUTH_INVALID_ARGUMENTS == VORBUtils::kHTTPConnectorInvalidArguments);
static_assert(QLT_AUTH_FAILED == VORBUtils::kHTTPConnectorFailure);
static_assert(QLT_AUTH_CONNECTION_ERROR == VORBUtils::kHTTPConnectorPOSIXError);
static_assert(QLT_AUTH_NAME_NOT_RESOLVED == VORBUtils::kHTTPConnectorNameResolutionError);
static_assert(QLT_AUTH_NET_SERVICES_ERROR == VORBUtils::kHTTPConnectorNetServicesError);
static_assert(QLT_AUTH_HTTP_ERROR == VORBUtils::kHTTPConnectorHTTPError);
static_assert(QLT_AUTH_PROXY_SETTINGS_ERROR == VORBUtils::kHTTPConnectorSystemConfigurationError);
static_assert(QLT_AUTH_OTHER_STREAM_ERROR == VORBUtils::kHTTPConnectorOtherStreamError);
static_assert(QLT_AUTH_UNKNOWN_ROOT_CERTIFICATE == VORBUtils::kHTTPConnectorUnknownRootCertificate);
static_assert(QLT_AUTH_NO_ROOT_CERTIFICATE == VORBUtils::kHTTPConnectorNoRootCertificate);
static_assert(QLT_AUTH_CERTIFICATE_EXPIRED == VORBUtils::kHTTPConnectorCertificateExpired);
static_assert(QLT_AUTH_PROXY_AUTH_REQUIRED == VORBUtils::kHTTPConnectorProxyAuthenticationRequired);
static_assert(QLT_AUTH_PROXY_CREDENTIALS_REFUSED ==
              VORBUtils::kHTTPConnectorProxyCredentialsRefused);
static_assert(QLT_AUTH_UNAUTHORIZED == VORBUtils::kHTTPConnectorUnauthorized);

void Debug(const char* text) { AppletLog(vorb::DEBUG, kModuleName, text); }
void Error(const char* text) { AppletLog(vorb::ERROR, kModuleName, text); }

// Seconds the request may take (30 unless set otherwise, so that tests need not
// wait that long for a server that never answers).
int RequestTimeout() {
  return StringUtils::NativeStringToInt(platform::SettingOr(platform::settings::kQltRequestTimeout),
                                        nullptr);
}

// The payload of a command operation. A value counts as present when its
// element (a child of zelArgs at any depth) is found and not empty.
class Payload {
 public:
  explicit Payload(const std::string& xml) : parsed_(parser_.initWithXMLString(xml)) {}

  bool parsed() const { return parsed_; }
  bool Read(const char* element, std::string& value) {
    if (!parsed_) return false;
    // Read("qltURL", v) asks for "//zelArgs/qltURL". An element that is there but empty gives
    // false just like a missing one, so callers need no emptiness test of their own.
    return parser_.stringValueForXQuery(std::string("//zelArgs/") + element, value) &&
           !value.empty();
  }

 private:
  VORBUtils::XMLParser parser_;  // declared first: parsed_ is made from it
  bool parsed_;
};

using Fields = std::vector<std::pair<const char*, std::string>>;

// The document built from "<rootName/>" with one text child per field, in order.
std::string BuildDocument(const char* rootName, const Fields& fields) {
  // Gives an empty string when the root cannot be made; the callers send their message with that
  // as its payload. BuildDocument("result", {{"status", "0"}}) gives a `result` root with one
  // `status` child holding 0.
  VORBUtils::XMLParser parser;
  void* root = nullptr;
  std::string xml;
  if (parser.initWithXMLString(std::string("<") + rootName + "/>") && parser.getRootNode(root)) {
    for (const auto& field : fields) parser.addChildToNode(field.first, field.second, root);
    parser.getXMLString(xml);
  }
  return xml;
}

std::string Text(int value) { return StringUtils::IntToNativeString(value); }

}  // namespace

QLTSignInSession* QLTSignInSession::GetInstance(SignInSessionDataNS::SessionData* data) {
  return new QLTSignInSession(data);
}

void QLTSignInSession::ReleaseSession(QLTSignInSession** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  delete *slot;
}

QLTSignInSession::QLTSignInSession(SignInSessionDataNS::SessionData* data) : SignInSession(data) {}

QLTSignInSession::~QLTSignInSession() = default;

QLTSignInSessionDataNS::QLTSessionData* QLTSignInSession::qltData() const {
  // The cast is unchecked and holds only because the session is made with a QLTSessionData. A null
  // pointer stays null, which FetchUserCredentials tests for.
  return static_cast<QLTSignInSessionDataNS::QLTSessionData*>(sessionData);
}

// The session itself never delays its release; the processor's count of running operations is what
// holds back a busy one.
bool QLTSignInSession::IsSafeToReleaseRef() { return true; }

// Sends a status message to the session's caller: a `result` document with
// `fields` and then the session's own key as `sessionID`. Nothing of the
// session is used after the send: the host may call back into the library
// from inside it.
static void SendStatus(const SignInSessionNS::SignInSession* session,
                       const SignInSessionDataNS::SessionData* data, const char* name,
                       Fields fields, bool withPassword, bool fixedSourceInstance) {
  KeyfoldBLMessageProcessor* processor = KeyfoldBLMessageProcessor::GetInstance();
  // The ID is found by searching the processor's map for this session's pointer, not copied from
  // the payload. It is empty once the entry is gone, so the message must be built while the
  // session is still stored.
  fields.emplace_back("sessionID", processor->GetGUIDForSignInSession(session));
  MessageObject message;
  // Without data the message still goes out, with its target fields as MessageObject made them.
  if (data != nullptr) {
    message.targetType = data->callerType;
    message.targetID = data->callerID;
    message.targetVersion = data->callerVersion;
    message.targetInstanceID = data->callerInstanceID;
  }
  message.sourceID = processor->appletID;
  message.sourceVersion = processor->appletVersion;
  // Only the sign-out status asks for the fixed "1"; the other status messages carry the applet's
  // real instance ID.
  message.sourceInstanceID = fixedSourceInstance ? "1" : processor->appletInstanceID;
  message.message = name;
  message.xmlData = BuildDocument("result", fields);
  // A message that carries a password is not for the host's log.
  if (withPassword) message.enableLog = false;
  processor->sendMessage(message);
}

int QLTSignInSession::AuthorizeQLTUser(const std::string& userName, const std::string& password,
                                       const std::string& url) {
  Debug("Authorize QLT user...");
  if (userName.empty() || password.empty() || url.empty()) {
    // The password is mentioned in the text but its value is not passed to the log, and the URL
    // goes through ForLogLine first.
    AppletLog(vorb::ERROR, kModuleName,
              "AuthorizeQLTUser::user name (%s), password or URL (%s) is empty", userName.c_str(),
              VORBUtils::httpsyntax::ForLogLine(url).c_str());
    return kEmptyArgument;
  }
  VORBUtils::HTTPRequest request;
  request.url = url;
  request.path = "";
  request.method = "POST";
  request.body = "";
  request.reserved = 0;
  request.timeout = RequestTimeout();
  request.port = 0;
  request.acceptGzip = false;
  request.reservedFlag = false;

  std::string user = StringUtils::NativeToUTF8(userName, nullptr);
  std::string secret = StringUtils::NativeToUTF8(password, nullptr);
  VORBUtils::HTTPConnector connector;
  connector.setLogger(nullptr);
  connector.setAuthCredentials(user, secret);

  std::string proxyUser;
  std::string proxyPassword;
  // Proxy credentials are optional: with no storage handle, or no stored proxy user, both strings
  // stay empty and the request is made all the same. The proxy password is looked up only after a
  // non-empty user name was read.
  void* storage = StorageServiceNS::StorageServiceCreateRef();
  if (storage != nullptr) {
    int read = StorageServiceNS::StorageServiceValueForKeyInSubDomain(
        storage, proxyUser, kProxyUserKey, kProxySubDomain, kStorageTypeNMB);
    if (read == 0 && !proxyUser.empty()) {
      StorageServiceNS::StorageServiceValueForKeyInSubDomain(
          storage, proxyPassword, kProxyPasswordKey, kProxySubDomain, kStorageTypeNMB);
    }
    // Released before the request, so the handle is not held while the exchange blocks this
    // thread.
    StorageServiceNS::StorageServiceReleaseRef(&storage);
  }
  connector.setProxyCredentials(StringUtils::NativeToUTF8(proxyUser, nullptr),
                                StringUtils::NativeToUTF8(proxyPassword, nullptr));

  std::map<std::string, std::string> responseHeaders;
  std::string responseBody;
  // Only the result code is passed on; the response headers and body are dropped when the method
  // returns.
  int result = connector.sendHTTPRequest(request, &responseHeaders, responseBody);
  AppletLog(vorb::DEBUG, kModuleName, "Authentication Response %d", result);
  return result;
}

// Reads every element even after one has failed, so the log names each missing one. With no
// password in the payload, for example, no request is made and the caller gets status 1 and
// authStatus -100000, together with the user name that was read.
int QLTSignInSession::AuthorizeQLTUser(const std::string& xml) {
  fetchPending = false;
  bool failed = false;
  Payload payload(xml);
  if (!payload.parsed()) {
    failed = true;
    Error("AuthorizeQLTUser::XML INIT FAILED..inXMLData=>");
  }
  std::string qltURL, userGUID, userName, password, sessionID;
  if (!payload.Read("qltURL", qltURL)) {
    failed = true;
    Error("AuthorizeQLTUser::QLT URL could not be retrieved");
  }
  if (!payload.Read("userGUID", userGUID)) {
    failed = true;
    Error("AuthorizeQLTUser::QLT pguid could not be retrieved");
  }
  if (!payload.Read("userName", userName)) {
    failed = true;
    Error("AuthorizeQLTUser::QLT username could not be retrieved");
  }
  if (!payload.Read("password", password)) {
    failed = true;
    Error("AuthorizeQLTUser::QLT password could not be retrieved");
  }
  int status = kStatusBadInput;
  int authStatus = kNoRequest;
  // Only the presence of this element matters here; SendStatus supplies the ID that goes into the
  // answer.
  if (!payload.Read("sessionID", sessionID)) {
    Error("AuthorizeQLTUser::QLT session ID could not be retrieved");
  } else if (!failed) {
    authStatus = AuthorizeQLTUser(userName, password, qltURL);
    // Status 0 means that the request was attempted, not that the user was accepted. A refused
    // user gives status 0 with a non-zero authStatus, so a caller must read both.
    status = kStatusDone;
    if (authStatus == 0) StoreUserCredentialsForPGUID(userGUID, userName, password);
  }
  SendStatus(this, sessionData, "Keyfold_QLTAuthorizeStatus",
             {{"status", Text(status)},
              {"authStatus", Text(authStatus)},
              {"username", userName},
              {"password", password}},
             true, false);
  return status;
}

// The first step of a fetch. Its return value judges the payload alone; whether the credentials
// were found and accepted is reported later by the second step's status message. The two output
// parameters are unnamed because nothing is written to them.
int QLTSignInSession::FetchUserCredentials(const std::string& xml, std::string&, std::string&) {
  Debug("Fetch User Credentials");
  int result = kStatusDone;
  Payload payload(xml);
  if (!payload.parsed()) {
    result = kStatusBadInput;
    Error("FetchUserCredentials::XML INIT FAILED..inXMLData=>");
  }
  std::string qltURL, userGUID, sessionID;
  if (!payload.Read("qltURL", qltURL)) {
    result = kStatusBadInput;
    Error("FetchUserCredentials::QLT URL could not be retrieved");
  }
  if (!payload.Read("userGUID", userGUID)) {
    result = kStatusBadInput;
    Error("FetchUserCredentials::PGUID could not be retrieved");
  }
  if (!payload.Read("sessionID", sessionID)) {
    result = kStatusBadInput;
    Error("FetchUserCredentials::session could not be retrieved");
  }
  // Runs for a bad payload too, so a missing element replaces the earlier value with an empty
  // string.
  if (QLTSignInSessionDataNS::QLTSessionData* data = qltData()) {
    data->userGUID = userGUID;
    data->qltURL = qltURL;
  }

  KeyfoldBLMessageProcessor* processor = KeyfoldBLMessageProcessor::GetInstance();
  MessageObject message;
  // Target and source are the same applet instance, which is what brings the message back to this
  // library.
  message.targetType = "Applet";
  message.targetID = processor->appletID;
  message.targetVersion = processor->appletVersion;
  message.targetInstanceID = processor->appletInstanceID;
  message.sourceID = processor->appletID;
  message.sourceVersion = processor->appletVersion;
  message.sourceInstanceID = processor->appletInstanceID;
  message.message = "AuthenticateQLTUserAsync";
  message.isAsync = true;
  // The root must be `zelArgs`, since Payload looks only below that name, and the processor needs
  // `sessionID` to find this session again. If qltURL was missing, this step returns 1 and posts
  // an empty qltURL; the second step then reads it as missing and sends status 1 with authStatus
  // -100000.
  message.xmlData = BuildDocument(
      "zelArgs", {{"sessionID", sessionID}, {"userGUID", userGUID}, {"qltURL", qltURL}});
  // Written before the send: the host may deliver the message, and so run the
  // second step, from inside it.
  fetchPending = true;
  processor->sendMessage(message);
  return result;
}

int QLTSignInSession::AuthenticateQLTUserAsync(const std::string& xml) {
  // Cleared before the payload is looked at, so a bad payload ends the pending state as well.
  fetchPending = false;
  bool failed = false;
  Payload payload(xml);
  if (!payload.parsed()) {
    failed = true;
    Error("AuthenticateQLTUserAsync::XML INIT FAILED..inXMLData=>");
  }
  std::string qltURL, userGUID, userName, password;
  if (!payload.Read("qltURL", qltURL)) {
    failed = true;
    Error("AuthenticateQLTUserAsync::QLT URL could not be retrieved");
  }
  int status = kStatusBadInput;
  int authStatus = kNoRequest;
  if (!payload.Read("userGUID", userGUID)) {
    Error("AuthenticateQLTUserAsync::QLT pguid could not be retrieved");
  } else if (!failed) {
    int retrieved = RetrieveUserCredentialsForPGUID(userGUID, userName, password);
    // A failed retrieval becomes the status itself: a user with no stored record gives status 25
    // and authStatus -100000, and no request is made.
    if (retrieved != 0) {
      status = retrieved;
      // The retrieval writes its outputs only on success, so these are empty already; clearing
      // them keeps the failure message free of credentials whatever the retrieval does.
      userName.clear();
      password.clear();
    } else {
      authStatus = AuthorizeQLTUser(userName, password, qltURL);
      status = kStatusDone;
    }
  }
  // After a successful retrieval the stored name and password are sent even if the server refused
  // them; authStatus tells the two cases apart.
  SendStatus(this, sessionData, "Keyfold_FetchUserCredentialStatus",
             {{"status", Text(status)},
              {"authStatus", Text(authStatus)},
              {"username", userName},
              {"password", password}},
             true, false);
  return status;
}

// Sign-out is local: it removes the stored credentials and makes no request to the server. The
// status message goes out on every path: 13 for a payload that does not parse, 1 for a missing
// userGUID, otherwise the deletion's result, such as 27 when the user has no stored record.
int QLTSignInSession::SignOutUser(const std::string& xml) {
  Debug("SignOut User....");
  int result = kStatusBadInput;
  Payload payload(xml);
  if (!payload.parsed()) {
    result = kStatusSignOutPayload;
    Error("xml could not be initialised =>");
  } else {
    std::string userGUID;
    if (payload.Read("userGUID", userGUID)) {
      result = DeleteUserCredentialsForPGUID(userGUID);
    } else {
      Error("userGUID could not be retrieved =>");
    }
  }
  Debug("SignOut callback....");
  SendStatus(this, sessionData, "Keyfold_SignOutStatus",
             {{"status", Text(result)}, {"sessionType", "1"}}, false, true);
  return result;
}

// Ignores the payload and leaves stored credentials alone. The empty username and password tell
// the caller that no sign-in took place, although the status is 0.
int QLTSignInSession::HideViewForExplicitSignOut(const std::string&) {
  Debug("Explicit Signing out");
  Debug("Handle Cancel Button");
  // Set before the send, because the host may re-enter the library from inside it.
  viewShown = false;
  SendStatus(this, sessionData, "Keyfold_SignInStatus",
             {{"status", "0"}, {"username", ""}, {"password", ""}, {"sessionType", "1"}}, false,
             false);
  return 0;
}

}  // namespace QLTSignInSessionNS
