#pragma once
// HTTPStream: one attempt of an HTTP transaction, as one libcurl transfer
// with libcurl's own automation off. The stream sends exactly the request
// message (plus "Host" and, for a body, nothing else), answers no challenge,
// follows no redirect, decodes no content, and speaks HTTP/1.1 over http or
// https only. TLS peers are always verified: against the CA file named by the
// setting "ca_file" when it is set, else against the system's CA store. The
// proxy comes from the environment (HTTPProxySettings.h); its user-info is
// never used, and an https request through it goes through a tunnel
// (CONNECT), which carries the request's "Proxy-Authorization" field. A body
// longer than the setting "http_max_body_bytes" (decimal, default 64 MiB)
// aborts the transfer with a stream error of its own.
//
// Use: construct, open(), wait(); then read the outcome. This file also holds
// the table that turns an outcome into a result code (HTTPStream.cpp).
//
// One thread runs the stream; cancel() may be called from any thread while
// the stream lives.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "utils/http/HTTPConnectorResponse.h"
#include "utils/http/HTTPResponseMessage.h"
#include "utils/http/HTTPStreamError.h"

namespace VORBUtils {

class HTTPRequestMessage;

// The state of a stream after its wait, as the transaction logs it.
enum StreamStatus : int {
  kStreamStatusNotOpen = 0,
  kStreamStatusOpening = 1,  // not connected yet
  kStreamStatusOpen = 2,     // connected, response not complete
  kStreamStatusAtEnd = 5,
  kStreamStatusError = 7,
};

class HTTPStream {
 public:
  // Prepares the transfer of `request`, which must outlive the stream.
  explicit HTTPStream(const HTTPRequestMessage& request);
  ~HTTPStream();
  HTTPStream(const HTTPStream&) = delete;
  HTTPStream& operator=(const HTTPStream&) = delete;

  // False when no transfer can be made of the request (its URL is not one
  // libcurl accepts); then nothing else may be called.
  bool created() const;

  // Makes the transfer ready without connecting. False when that fails;
  // `error` then holds the failure.
  bool open(StreamError& error);

  // Runs the transfer until it ends, fails, is cancelled or `timeoutSeconds`
  // have passed. A time-out of 0 or less returns at once without any
  // connection being made.
  StreamStatus wait(int timeoutSeconds);

  // Ends the wait early (from any thread); the status stays that of an
  // unfinished stream unless the transfer had already ended.
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

  // After kStreamStatusError: the error, and its result code.
  const StreamError& error() const { return error_; }
  HTTPConnectorResponse errorResult() const;

  // After kStreamStatusAtEnd: the last response header received (null when
  // none arrived), and every body byte received, in order.
  std::unique_ptr<HTTPResponseMessage> takeResponseHeader();
  std::string& collectedBody();

  // The result code of a response status: 407 gives 190, 401 to 599 the
  // status itself, anything else 0.
  static HTTPConnectorResponse ResultForStatus(int status);
  // The result code of a stream error, by domain (and code, for TLS).
  static HTTPConnectorResponse ResultForStreamError(const StreamError& error);

 private:
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
  std::atomic<bool> cancelled_{false};
  StreamError error_;
};

}  // namespace VORBUtils
