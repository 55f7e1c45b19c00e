/*
 * Makes a throwaway set of keys and certificates in one folder by running the openssl program: two
 * CAs and five server certificates, one meant to pass and four that each fail a different check.
 * Make writes the configuration and database files first, then runs the steps in order, since
 * signing needs the CA's key and certificate on disk. The first failing step skips the rest and
 * leaves its output in error. The paths are filled in either way, so only the result of Make tells
 * whether the set is complete.
 */
#include "tests/support/TestCertificates.h"

#include <vector>

#include "platform/process/ProcessRunner.h"
#include "tests/support/TestEnv.h"

namespace vorbtest {
namespace {

const char kOpenSSL[] = "/usr/bin/openssl";

// Requests and extensions of every certificate; "ca" for CAs, "server_*" for
// servers, "[ca_policy]" and "[ca_default]" for the dated one that
// `openssl ca` signs.
const char kConfig[] = R"(
[req]
distinguished_name = name
prompt = no
[name]
CN = vorb test
[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server_ip]
basicConstraints = CA:FALSE
subjectAltName = IP:127.0.0.1
[server_wrong]
basicConstraints = CA:FALSE
subjectAltName = DNS:wrong-host.example
[ca]
default_ca = ca_default
[ca_default]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = ca_policy
copy_extensions = none
x509_extensions = server_ip
[ca_policy]
commonName = supplied
)";

bool OpenSSL(const std::string& folder, const std::vector<std::string>& arguments,
             std::string& error) {
  platform::ProcessOptions options;
  // Relative names, both in the arguments and in the configuration's database entries, resolve
  // against this folder.
  options.workingDirectory = folder;
  options.captureOutput = true;
  options.captureErrors = true;
  options.timeLimit = std::chrono::seconds(30);
  platform::ProcessResult result = platform::RunProcess(kOpenSSL, arguments, options);
  // The list must not be empty: its first word, such as req or x509, names the failed step in the
  // message.
  if (!result.succeeded()) error += "openssl " + arguments[0] + ": " + result.output + "\n";
  return result.succeeded();
}

// A new key and a certificate request for it.
bool KeyAndRequest(const std::string& folder, const std::string& name, const std::string& cn,
                   std::string& error) {
  // -nodes leaves the key unencrypted, so nobody has to type a passphrase when it is used. -subj
  // replaces the name given in the configuration.
  return OpenSSL(folder,
                 {"req", "-new", "-config", "openssl.cnf", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:P-256", "-nodes", "-keyout", name + ".key", "-out",
                  name + ".csr", "-subj", "/CN=" + cn},
                 error);
}

// With -x509, req writes a certificate signed by its own new key instead of a request. The
// extensions section decides whether it is a CA or a server, and the name serves as both file stem
// and common name.
bool SelfSigned(const std::string& folder, const std::string& name, const std::string& extensions,
                std::string& error) {
  return OpenSSL(folder,
                 {"req", "-x509", "-config", "openssl.cnf", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:P-256", "-nodes", "-keyout", name + ".key", "-out",
                  name + ".pem", "-days", "2", "-subj", "/CN=" + name, "-extensions", extensions},
                 error);
}

// The CA's .pem and .key must exist already. The common name is the same for every certificate
// made here, so the wrong-host one differs through its subjectAltName, which comes from the named
// extensions section. -CAcreateserial makes the CA's own serial number file when there is none.
bool SignedBy(const std::string& folder, const std::string& ca, const std::string& name,
              const std::string& extensions, std::string& error) {
  return KeyAndRequest(folder, name, "127.0.0.1", error) &&
         OpenSSL(folder,
                 {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                  "-CAcreateserial", "-days", "2", "-sha256", "-extfile", "openssl.cnf",
                  "-extensions", extensions, "-out", name + ".pem"},
                 error);
}

}  // namespace

std::string TestCertificates::KeyOf(const std::string& certificate) {
  // Expects a path with a four-character ending: "trusted.pem" loses ".pem" and becomes
  // "trusted.key".
  return certificate.substr(0, certificate.size() - 4) + ".key";
}

bool TestCertificates::Make(const std::string& where) {
  folder = where;
  WriteFile(folder + "/openssl.cnf", kConfig);
  // openssl ca refuses to run without its database and serial file. An empty index means nothing
  // has been issued yet, and 01 is the first number to hand out.
  WriteFile(folder + "/index.txt", "");
  WriteFile(folder + "/serial", "01\n");
  // The helpers append to this text, so an earlier run's messages have to go first.
  error.clear();
  // The unknown-issuer certificate is signed by other-ca, while caFile names ca, so a client that
  // trusts only caFile cannot build its chain. The expired one goes through openssl ca because
  // that command takes explicit start and end dates, both in the past here; -batch keeps it from
  // asking for confirmation.
  bool made = SelfSigned(folder, "ca", "ca_ext", error) &&
              SelfSigned(folder, "other-ca", "ca_ext", error) &&
              SelfSigned(folder, "self-signed", "server_ip", error) &&
              SignedBy(folder, "ca", "trusted", "server_ip", error) &&
              SignedBy(folder, "other-ca", "unknown-issuer", "server_ip", error) &&
              SignedBy(folder, "ca", "wrong-host", "server_wrong", error) &&
              KeyAndRequest(folder, "expired", "127.0.0.1", error) &&
              OpenSSL(folder,
                      {"ca", "-batch", "-config", "openssl.cnf", "-cert", "ca.pem", "-keyfile",
                       "ca.key", "-in", "expired.csr", "-out", "expired.pem", "-startdate",
                       "20200101000000Z", "-enddate", "20200102000000Z", "-notext"},
                      error);
  caFile = folder + "/ca.pem";
  trusted = folder + "/trusted.pem";
  selfSigned = folder + "/self-signed.pem";
  unknownIssuer = folder + "/unknown-issuer.pem";
  expired = folder + "/expired.pem";
  wrongHost = folder + "/wrong-host.pem";
  return made;
}

}  // namespace vorbtest
