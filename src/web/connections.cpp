#include "web/connections.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform.hpp"

namespace skribon::http_app {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

thread_local bool t_close_after = false;

// Waits until `sock` is ready to read or write, at most `limit`; false on timeout or error.
bool wait_for(socket_t sock, platform::Ready what, milliseconds limit) {
    return platform::wait_ready(static_cast<platform::Socket>(sock), what,
                                static_cast<int>(limit.count()));
}

void address_of(socket_t sock, bool peer, std::string& ip, int& port) {
    platform::socket_address(static_cast<platform::Socket>(sock), peer, ip, port);
}

// A socket read through a buffer, every read bounded by the request's deadline.
class DeadlineStream : public httplib::Stream {
  public:
    DeadlineStream(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

    void start_request() { deadline_ = Clock::now() + limits_.request_deadline; }
    bool has_buffered() const { return pos_ < end_; }

    bool is_readable() const override {
        return has_buffered() || wait_for(sock_, platform::Ready::kRead, allowed());
    }
    bool is_writable() const override {
        return wait_for(sock_, platform::Ready::kWrite, limits_.write_idle);
    }

    ssize_t read(char* ptr, size_t size) override {
        if (!has_buffered()) {
            if (!wait_for(sock_, platform::Ready::kRead, allowed())) return -1;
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
        if (!wait_for(sock_, platform::Ready::kWrite, limits_.write_idle)) return -1;
        return platform::send_some(static_cast<platform::Socket>(sock_), ptr, size);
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
        return platform::recv_some(static_cast<platform::Socket>(sock_), buf, size);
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
            platform::return_free_memory();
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
    platform::tune_allocator_for_server();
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
        if (!stream.has_buffered() && !wait_for(sock, platform::Ready::kRead, wait)) break;
        stream.start_request();
        t_close_after = false;
        bool closed = false;
        ok = process_request(stream, left == 1, closed, [](httplib::Request&) {});
        if (!ok || closed || t_close_after) break;
    }
    platform::shutdown_and_close(static_cast<platform::Socket>(sock));
    return ok;
}

}  // namespace skribon::http_app
