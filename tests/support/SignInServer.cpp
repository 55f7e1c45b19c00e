/*
 * Runs one nginx with a password-protected front server that proxies to a plain backend, plus five
 * TLS servers when certificates are given. The constructor writes the served text and the htpasswd
 * file first, then gives NginxServer a callback that turns port numbers into server blocks. The
 * port order ties the parts together: 0 is sign-in, 1 is the backend, and 2 to 6 follow TLSKind.
 * The front server's access logs record its traffic, and the log readers parse them afresh on each
 * call.
 */
#include "tests/support/SignInServer.h"

#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/TestEnv.h"

namespace vorbtest {

std::string SignInServer::GzipText() {
  std::string text;
  // The lines are nearly alike, so they compress well, and the text is fixed, so a test can
  // compare the unpacked body with it.
  for (int i = 0; i < 64; ++i) text += "line " + std::to_string(i) + " of the compressed answer\n";
  return text;
}

SignInServer::SignInServer(const std::string& folder, const std::string& user,
                           const std::string& password, const TestCertificates* certificates)
    : folder_(folder) {
  // mkdir makes one level only, so www has to come before www/gzip.
  mkdir((folder + "/www").c_str(), 0755);
  mkdir((folder + "/www/gzip").c_str(), 0755);
  WriteFile(folder + "/www/gzip/text.txt", GzipText());
  WriteFile(folder + "/htpasswd", HtpasswdLine(user, password) + "\n");
  // Two plain ports, and with certificates one more for each of the five TLS kinds: 2 + 5 = 7.
  const size_t portCount = certificates != nullptr ? 7 : 2;
  nginx_ = std::make_unique<NginxServer>(
      folder, portCount, [&folder, certificates](const std::vector<int>& ports) {
        auto listen = [&](size_t index, bool tls) {
          return "  listen 127.0.0.1:" + std::to_string(ports[index]) + (tls ? " ssl" : "") + ";\n";
        };
        const std::string format =
            "log_format sign_in \"$status\";\n"
            "log_format sign_in_request \"$request_method $request_uri $remote_user\";\n";
        const std::string backend = "http://127.0.0.1:" + std::to_string(ports[1]);
        // Shared by the sign-in server and the trusted TLS server. nginx checks the credentials
        // before it proxies, so a refused request does not reach the backend.
        const std::string authorised =
            "  location / {\n    auth_basic \"QLT\";\n"
            "    auth_basic_user_file " +
            folder +
            "/htpasswd;\n"
            "    proxy_pass " +
            backend + ";\n  }\n";
        // nginx writes the two logs in the order listed, so once a status can be read, its request
        // line is already in the other file.
        std::string blocks = "server {\n" + listen(0, false) + "  access_log " + folder +
                             "/sign-in-requests.log sign_in_request;\n  access_log " + folder +
                             "/sign-in.log sign_in;\n" + authorised + "}\n";
        // The longer prefix /gzip/ wins over /, so those paths are served from the root folder
        // instead of the fixed answer. A minimum length of 1 removes the size threshold for
        // compression.
        blocks += "server {\n" + listen(1, false) + "  root " + folder + "/www;\n" +
                  "  location / { return 200 \"authorized\\n\"; }\n"
                  "  location /gzip/ { gzip on; gzip_min_length 1; gzip_types text/plain; }\n}\n";
        // nginx rejects an access_log whose format is not defined yet, so the definitions go
        // before the first server block.
        blocks.insert(0, format);
        if (certificates == nullptr) return blocks;
        // This order must match TLSKind, because the index is also the port offset. kExpired is 3,
        // so its server listens on ports[5], the one tlsPort(kExpired) asks for as 2 + 3.
        const std::string* kinds[] = {&certificates->trusted, &certificates->selfSigned,
                                      &certificates->unknownIssuer, &certificates->expired,
                                      &certificates->wrongHost};
        for (size_t kind = 0; kind < 5; ++kind) {
          blocks += "server {\n" + listen(2 + kind, true) + "  ssl_certificate " + *kinds[kind] +
                    ";\n  ssl_certificate_key " + TestCertificates::KeyOf(*kinds[kind]) + ";\n" +
                    (kind == kTrusted ? authorised : "  location / { return 200 \"tls\\n\"; }\n") +
                    "}\n";
        }
        return blocks;
      });
}

std::vector<int> SignInServer::signInStatuses() const {
  std::vector<int> statuses;
  std::string log = ReadFile(folder_ + "/sign-in.log");
  // Only text ended by a newline counts, so a line still being written is left for a later call.
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    statuses.push_back(std::atoi(log.substr(at, end - at).c_str()));
  return statuses;
}

std::vector<std::string> SignInServer::signInRequests() const {
  std::vector<std::string> requests;
  std::string log = ReadFile(folder_ + "/sign-in-requests.log");
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    requests.push_back(log.substr(at, end - at));
  return requests;
}

std::string SignInServer::signInURL() const {
  return "http://127.0.0.1:" + std::to_string(signInPort());
}

std::string SignInServer::backendURL() const {
  return "http://127.0.0.1:" + std::to_string(backendPort());
}

std::string SignInServer::tlsURL(TLSKind kind) const {
  return "https://127.0.0.1:" + std::to_string(tlsPort(kind));
}

}  // namespace vorbtest
