/*
 * Serves canned HTTPS answers on a loopback port. The constructor makes the key, certificate, TLS
 * context and listening socket in that order, then starts a thread that polls for connections and
 * gives each accepted socket its own serving thread. A serving thread handshakes, reads one
 * request, looks its target up in the routes, answers and closes. One mutex guards the routes, the
 * request log and the thread list, while an atomic stop flag is polled in every wait loop so the
 * destructor can join the threads before it frees what they use.
 */
#include "TestTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace sarvo_test
{

// Holds the OpenSSL handles out of the header, so users of the class need no OpenSSL includes. The
// destructor frees each handle and then this struct.
struct TlsServer::Tls
{
    SSL_CTX* ctx = nullptr;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

namespace
{

void addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it signs itself. The "hash" key
    // identifier is computed from the subject's public key, so the key must be set on the
    // certificate before this runs.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1)) throw std::runtime_error("certificate extension");
    // X509_add_ext stores a copy, so the extension built here is still ours to free.
    X509_EXTENSION_free(ext);
}

// Retries a blocking TLS call that gave up on the socket's receive time-out, so the thread
// notices a stop request; gives up after about ten seconds.
template <class F>
int sslCall(SSL* ssl, const std::atomic<bool>& stop, F&& call)
{
    // Each attempt can wait out the 100 ms receive time-out set in serve, so 100 attempts make the
    // ten seconds.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const int rc = call();
        if (rc > 0) return rc;
        // SSL_get_error depends on the thread's error queue, so it has to follow the call
        // directly, with no other OpenSSL call between them.
        const int error = SSL_get_error(ssl, rc);
        if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || stop) return rc;
    }
    return -1;
}

} // namespace

TlsServer::TlsServer() : tls_(new Tls)
{
    // This holds for the whole process. Without it, writing to a client that has already hung up
    // would kill the test program instead of failing the write.
    std::signal(SIGPIPE, SIG_IGN);
    // The process id separates parallel test programs, and the counter separates servers within
    // one program.
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("sarvo-tls-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    caFile_ = dir_ / "ca.pem";

    tls_->key = EVP_EC_gen("P-256");
    tls_->cert = X509_new();
    if (!tls_->key || !tls_->cert) throw std::runtime_error("key generation");
    X509* cert = tls_->cert;
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, tls_->key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Subject and issuer are equal in a self-signed certificate. The name is copied here, so the
    // CN entry has to be added first.
    X509_set_issuer_name(cert, name);
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert, NID_ext_key_usage, "serverAuth");
    addExtension(cert, NID_subject_key_identifier, "hash");
    // A client that connects to an IP address checks it against an IP entry here, not against a
    // DNS name.
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    // The signature covers all the fields set above, so any later change to the certificate would
    // invalidate it.
    if (!X509_sign(cert, tls_->key, EVP_sha256())) throw std::runtime_error("certificate signing");
    FILE* out = std::fopen(caFile_.c_str(), "w");
    if (!out || !PEM_write_X509(out, cert)) throw std::runtime_error("writing the certificate");
    std::fclose(out);

    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (!tls_->ctx || SSL_CTX_use_certificate(tls_->ctx, cert) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->ctx, tls_->key) != 1)
        throw std::runtime_error("TLS context");

    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("listening socket");
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the socket and the TLS context at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TlsServer::~TlsServer()
{
    stop_ = true;
    // The acceptor goes first: once it has ended, nothing adds to connections_, so the loop below
    // needs no lock. The TLS context is freed after the joins because serving threads still use
    // it.
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& connection : connections_)
        connection.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    SSL_CTX_free(tls_->ctx);
    X509_free(tls_->cert);
    EVP_PKEY_free(tls_->key);
    delete tls_;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TlsServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsServer::setRoute(const std::string& path, Route route)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

std::vector<std::string> TlsServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void TlsServer::acceptLoop()
{
    while (!stop_)
    {
        // The 50 ms limit bounds how long a stop request goes unnoticed when no client connects.
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void TlsServer::serve(int fd)
{
    // Zero seconds and 100000 microseconds. A read that runs out of time surfaces as
    // SSL_ERROR_WANT_READ, which sslCall retries.
    timeval timeout{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(tls_->ctx);
    SSL_set_fd(ssl, fd);
    std::string request;
    if (sslCall(ssl, stop_, [&] { return SSL_accept(ssl); }) > 0)
    {
        char buffer[4096];
        // Reading ends at the blank line after the headers, so a request body is not waited for.
        // The size is checked before each read, so the text can pass 16384 by up to one buffer.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384)
        {
            const int got = sslCall(ssl, stop_, [&] { return SSL_read(ssl, buffer, sizeof buffer); });
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
    // position 4. A failed handshake leaves the request empty, and the whole answer is skipped.
    const auto firstSpace = request.find(' ');
    const auto secondSpace = request.find(' ', firstSpace + 1);
    if (firstSpace != std::string::npos && secondSpace != std::string::npos)
    {
        const std::string target = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // Used when no route matches: a 404 with Content-Length 0.
        Route route{404, "", {}, true, false};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(target);
            // The route is copied, so the lock is not held during a slow send and a later setRoute
            // does not alter this answer.
            if (auto it = routes_.find(target); it != routes_.end()) route = it->second;
        }
        if (route.hang)
        {
            // Hold the connection until the client gives up or the server stops.
            for (int i = 0; i < 400 && !stop_; ++i)
            {
                pollfd waiting{fd, POLLIN, 0};
                if (::poll(&waiting, 1, 50) > 0)
                {
                    char byte;
                    if (::recv(fd, &byte, 1, MSG_PEEK) <= 0) break;
                    if (SSL_read(ssl, &byte, 1) <= 0 && SSL_get_error(ssl, -1) != SSL_ERROR_WANT_READ) break;
                }
            }
        }
        else
        {
            std::string response = "HTTP/1.1 " + std::to_string(route.status) + " Canned\r\n";
            if (route.sendLength) response += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
            for (const auto& header : route.headers)
                response += header + "\r\n";
            response += "Connection: close\r\n\r\n" + route.body;
            std::size_t sent = 0;
            while (sent < response.size())
            {
                // OpenSSL expects a retried write to repeat the same data. The text and the offset
                // stay fixed until a write succeeds, so each retry does.
                const int wrote = sslCall(ssl, stop_,
                                          [&] {
                                              return SSL_write(ssl, response.data() + sent,
                                                               static_cast<int>(response.size() - sent));
                                          });
                if (wrote <= 0) break;
                sent += static_cast<std::size_t>(wrote);
            }
            // Sends the TLS close notice, which lets the client tell a finished body from a cut
            // connection. That matters when the route sends no length.
            SSL_shutdown(ssl);
        }
    }
    // SSL_set_fd does not hand over ownership of the socket, so it is closed separately.
    SSL_free(ssl);
    ::close(fd);
}

} // namespace sarvo_test
