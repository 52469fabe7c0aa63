#include "web/connections.hpp"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace skribon::http_app {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

thread_local bool t_close_after = false;

// Waits until `sock` is ready for `events`, at most `limit`; false on timeout or error.
bool wait_for(socket_t sock, short events, milliseconds limit) {
    if (limit.count() <= 0) return false;
    pollfd p{sock, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, static_cast<int>(limit.count()));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

void address_of(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) return;
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    ip = buf;
}

// A socket read through a buffer, every read bounded by the request's deadline.
class DeadlineStream : public httplib::Stream {
  public:
    DeadlineStream(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

    void start_request() { deadline_ = Clock::now() + limits_.request_deadline; }
    bool has_buffered() const { return pos_ < end_; }

    bool is_readable() const override {
        return has_buffered() || wait_for(sock_, POLLIN, allowed());
    }
    bool is_writable() const override { return wait_for(sock_, POLLOUT, limits_.write_idle); }

    ssize_t read(char* ptr, size_t size) override {
        if (!has_buffered()) {
            if (!wait_for(sock_, POLLIN, allowed())) return -1;
            ssize_t n = recv_some(buffer_, sizeof buffer_);
            if (n <= 0) return n;
            pos_ = 0;
            end_ = static_cast<size_t>(n);
        }
        size_t n = std::min(size, end_ - pos_);
        std::memcpy(ptr, buffer_ + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!wait_for(sock_, POLLOUT, limits_.write_idle)) return -1;
        for (;;) {
            ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    // The silence allowed now: the per-read limit, cut short by the request's deadline.
    milliseconds allowed() const {
        auto left = std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now());
        return std::min(left, limits_.read_idle);
    }

    ssize_t recv_some(char* buf, size_t size) {
        for (;;) {
            ssize_t n = ::recv(sock_, buf, size, 0);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    socket_t sock_;
    const ConnectionLimits& limits_;
    Clock::time_point deadline_ = Clock::now();
    char buffer_[16384];
    size_t pos_ = 0, end_ = 0;
};

// Workers started as connections need them, up to a limit. The allocator's free memory goes
// back to the system once no connection has been open for a while: handed back after every
// request, a novel's page would pay for faulting its whole working memory in again each time it
// is opened (a third of its time).
class ElasticPool : public httplib::TaskQueue {
  public:
    ElasticPool(size_t min_workers, size_t max_workers, milliseconds trim_after)
        : max_(max_workers), trim_after_(trim_after) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (threads_.size() < min_workers) spawn();
        trimmer_ = std::thread([this] { trim_when_idle(); });
    }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(fn));
            if (idle_ < jobs_.size() && threads_.size() < max_) spawn();
        }
        cond_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shutdown_ = true;
        }
        cond_.notify_all();
        quiet_.notify_all();
        for (auto& t : threads_) t.join();
        trimmer_.join();
    }

  private:
    void spawn() {
        threads_.emplace_back([this] { work(); });
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            cond_.wait(lock, [&] { return !jobs_.empty() || shutdown_; });
            --idle_;
            if (jobs_.empty()) return;  // shutting down
            auto fn = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            lock.unlock();
            fn();
            lock.lock();
            ++finished_;
            if (--busy_ == 0 && jobs_.empty()) quiet_.notify_all();
        }
    }

    bool quiet() const { return busy_ == 0 && jobs_.empty(); }

    // Trims once after each spell of work, when nothing has run for `trim_after_`.
    void trim_when_idle() {
        std::unique_lock<std::mutex> lock(mutex_);
        size_t trimmed_at = 0;
        for (;;) {
            quiet_.wait(lock, [&] { return shutdown_ || (finished_ != trimmed_at && quiet()); });
            if (shutdown_) return;
            size_t seen = finished_;
            bool woken = quiet_.wait_for(
                lock, trim_after_, [&] { return shutdown_ || finished_ != seen || !quiet(); });
            if (shutdown_) return;
            if (woken) continue;  // more work came; wait for its end
            trimmed_at = seen;
            lock.unlock();
            ::malloc_trim(0);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cond_;
    std::condition_variable quiet_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::thread trimmer_;
    size_t idle_ = 0, busy_ = 0, finished_ = 0, max_;
    milliseconds trim_after_;
    bool shutdown_ = false;
};

}  // namespace

Server::Server(ConnectionLimits limits) : limits_(limits) {
    // Two heaps for all workers, not one per thread: each thread's own would keep a page's
    // working memory apiece until the trim, and a request landing on another worker would
    // start cold. Not one either: a page's spelling runs beside the rest of its analyses, and
    // two threads sharing one heap wait on its lock (about a sixth of the page's time).
    ::mallopt(M_ARENA_MAX, 2);
    // Freed memory stays with the process between requests (the idle trim hands it back):
    // with the allocator's own thresholds a novel's page gave back and faulted in again some
    // 15,000 pages per request, a fifth of its time in the kernel.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    new_task_queue = [this] {
        return new ElasticPool(limits_.min_workers, limits_.max_workers, limits_.trim_after);
    };
}

void Server::close_after_this_request() { t_close_after = true; }

bool Server::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, limits_);
    bool ok = true;
    for (size_t left = limits_.requests_per_connection; left > 0; --left) {
        // The first request may take its whole deadline to arrive; a kept-alive connection
        // that stays quiet is closed soon.
        milliseconds wait = left == limits_.requests_per_connection ? limits_.request_deadline
                                                                    : limits_.keep_alive_idle;
        if (!stream.has_buffered() && !wait_for(sock, POLLIN, wait)) break;
        stream.start_request();
        t_close_after = false;
        bool closed = false;
        ok = process_request(stream, left == 1, closed, [](httplib::Request&) {});
        if (!ok || closed || t_close_after) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace skribon::http_app
