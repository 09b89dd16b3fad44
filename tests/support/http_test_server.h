// A tiny web server on 127.0.0.1 (a free port) for the update check tests:
// one thread answers each connection with the bytes a handler gives for the
// request head, over plain TCP or, with a TLS context, over TLS.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

namespace cvl::test {

struct ServerReply {
    std::string bytes;    // sent as they are: status line, headers, body
    bool stall = false;   // then keep the connection open, silent, until the server stops
};

// Content-Length tells the client where the body ends, and Connection: close tells it the
// connection ends there. extraHeaders must end each header with CRLF, because the blank line
// follows directly. For example, httpReply(200, "ok") yields "HTTP/1.1 200 X\r\nContent-Length:
// 2\r\nConnection: close\r\n\r\nok".
inline std::string httpReply(int status, const std::string& body, const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size())
         + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

class LocalHttpServer {
public:
    using Handler = std::function<ServerReply(const std::string& requestHead)>;

    // `tls` (not owned) null: plain HTTP.
    explicit LocalHttpServer(Handler handler, SSL_CTX* tls = nullptr) : handler_(std::move(handler)), tls_(tls)
    {
        // The zeroed address has port 0, so the kernel picks a free port and getsockname reads it
        // back. On any failure the constructor returns with port_ 0 and no thread.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        // The thread starts last, once the listener and port_ are ready.
        thread_ = std::thread([this] { serve(); });
    }

    ~LocalHttpServer()
    {
        // serve polls in 50 ms slices and checks stop_ between them, so join waits at most one
        // slice plus any answer in progress; reads in an answer time out after 5 s.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        // Held sockets are closed only after the join, because until then the server thread may
        // still add to held_.
        for (int fd : held_)
            ::close(fd);
        ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const
    {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy taken under the lock, since the server thread appends to requests_ while
        // tests read it.
        return requests_;
    }

private:
    struct Stream {
        int fd;
        SSL* ssl;
        // Goes through OpenSSL when ssl is set and uses the raw socket otherwise; MSG_NOSIGNAL
        // stops a closed peer from raising SIGPIPE.
        int read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : int(::recv(fd, buf, size_t(n), 0)); }
        bool write(const std::string& s)
        {
            size_t done = 0;
            // Loops because a single send or SSL_write can accept only part of the bytes.
            while (done < s.size()) {
                int n = ssl ? SSL_write(ssl, s.data() + done, int(s.size() - done))
                            : int(::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL));
                if (n <= 0) return false;
                done += size_t(n);
            }
            return true;
        }
    };

    void serve()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Connections are answered one at a time on this thread, and later clients wait in the
            // listen backlog.
            if (fd >= 0) answer(fd);
        }
    }

    void answer(int fd)
    {
        // The receive timeout keeps a silent client from blocking this thread, and with it the
        // destructor, for more than 5 s per read.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL* ssl = nullptr;
        if (tls_) {
            ssl = SSL_new(tls_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) <= 0) {   // e.g. the client refused our certificate
                SSL_free(ssl);
                ::close(fd);
                return;
            }
        }
        Stream stream{fd, ssl};
        std::string head;
        char buf[4096];
        // Reads until the blank line that ends the head. Body bytes that arrive in the same reads
        // stay in head, and a closed or timed-out read ends with whatever has arrived.
        while (head.find("\r\n\r\n") == std::string::npos) {
            int n = stream.read(buf, sizeof buf);
            if (n <= 0) break;
            head.append(buf, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the handler runs, so requests() already holds the request that is
            // being answered.
            requests_.push_back(head);
        }
        ServerReply reply = handler_(head);
        bool sent = stream.write(reply.bytes);
        // A stalled reply frees the SSL object without shutting it down, so no close_notify is
        // sent, and the descriptor stays open in held_.
        if (reply.stall && sent) {
            held_.push_back(fd);   // closed when the server stops
            if (ssl) SSL_free(ssl);
            return;
        }
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }

    Handler handler_;
    SSL_CTX* tls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;          // server thread only until it is joined
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

} // namespace cvl::test
