#pragma once

// A small HTTPS server on 127.0.0.1 for the web client tests. It makes its own
// self-signed certificate (written as a PEM file the client can trust), answers each
// connection on its own thread from a table of canned routes, and stops and joins
// everything in its destructor.

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sarvo_test
{

struct Route
{
    int status = 200;
    std::string body;
    std::vector<std::string> headers; // extra header lines, without line ends
    bool sendLength = true;           // false: the body ends when the connection closes
    bool hang = false;                // never answer; hold the connection until the peer leaves
};

class TlsServer
{
public:
    TlsServer();
    ~TlsServer();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    const std::filesystem::path& caFile() const { return caFile_; }

    void setRoute(const std::string& path, Route route);
    // Request targets in the order they arrived.
    std::vector<std::string> requests() const;

private:
    void acceptLoop();
    void serve(int fd);

    struct Tls;
    Tls* tls_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::filesystem::path dir_;
    std::filesystem::path caFile_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace sarvo_test
