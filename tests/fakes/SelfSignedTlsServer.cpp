/*
 * Starts an httplib HTTPS server on loopback with a throwaway certificate. MakeCertificate creates
 * an RSA key and a one-hour self-signed certificate, then writes both as PEM files in a fresh
 * temporary directory. The constructor registers a GET handler that counts requests atomically,
 * binds a free port and runs listen on its own thread. The destructor stops and joins that thread,
 * then removes the directory.
 */
#include "fakes/SelfSignedTlsServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace fakes {

namespace {

struct PemFiles {
  std::filesystem::path dir;
  std::string cert;
  std::string key;
};

void WritePem(const std::string& path, const std::function<int(FILE*)>& write) {
  FILE* f = std::fopen(path.c_str(), "w");
  // PEM write functions return 1 on success. Any other result, or a failed open, throws, and an
  // open file is closed first.
  if (f == nullptr || write(f) != 1) {
    if (f) std::fclose(f);
    throw std::runtime_error("SelfSignedTlsServer: cannot write " + path);
  }
  std::fclose(f);
}

PemFiles MakeCertificate() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) throw std::runtime_error("SelfSignedTlsServer: no key");
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  // The certificate is valid from now for 3600 seconds.
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Using the subject as issuer and signing with the certificate's own key is what makes it
  // self-signed.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());

  char tmpl[] = "/tmp/jovtls.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("SelfSignedTlsServer: no temp dir");
  PemFiles files{tmpl, std::string(tmpl) + "/cert.pem", std::string(tmpl) + "/key.pem"};
  WritePem(files.cert, [&](FILE* f) { return PEM_write_X509(f, cert); });
  WritePem(files.key, [&](FILE* f) {
    return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

}  // namespace

struct SelfSignedTlsServer::Impl {
  // files is declared before server so it is initialized first, because the server's constructor
  // reads the PEM paths.
  PemFiles files = MakeCertificate();
  httplib::SSLServer server{files.cert.c_str(), files.key.c_str()};
  std::thread thread;
  int port = 0;
  std::atomic<int> requests{0};
};

SelfSignedTlsServer::SelfSignedTlsServer() : impl_(std::make_unique<Impl>()) {
  if (!impl_->server.is_valid()) throw std::runtime_error("SelfSignedTlsServer: bad certificate");
  // Handlers run on server threads while tests call RequestCount, which is why the counter is
  // atomic.
  impl_->server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    ++impl_->requests;
    res.set_content("{}", "application/json");
  });
  // Idle keep-alive connections are dropped after 1 second.
  impl_->server.set_keep_alive_timeout(1);
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Polls for up to about 5000 × 1 ms so the port accepts connections when the constructor
  // returns. If the wait runs out, the constructor returns anyway.
  for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  // remove_all reports errors into ignored, so the destructor does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(impl_->files.dir, ignored);
}

std::string SelfSignedTlsServer::BaseUrl() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port);
}

int SelfSignedTlsServer::RequestCount() const {
  return impl_->requests.load();
}

}  // namespace fakes
