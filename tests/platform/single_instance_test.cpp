// The single-instance guard between real processes: the first start takes
// it, a later one asks the first to come to the front, a crashed or
// released instance never blocks a new start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file_io.h"
#include "platform/single_instance.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// Generous limits for waiting on another process: they bound a broken run,
// they are not measured.
constexpr int PATIENCE_MS = 20000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override {
        single_instance_release(mine_);
        test::remove_tree(dir_);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Waits for connections and answers them until `requests` asked for the
    // front (or the patience runs out); returns how many did.
    static int serve_until(SingleInstance& inst, int requests) {
        int front = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
        while (front < requests && std::chrono::steady_clock::now() < deadline) {
            pollfd p{inst.listen_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) front += single_instance_serve(inst);
        }
        return front;
    }

    // Exit status of a child, -1 when it did not exit normally.
    static int wait_child(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;
    SingleInstance mine_;
};

TEST_F(SingleInstanceTest, ALaterStartAsksTheRunningOneToComeToTheFront) {
    ASSERT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_FIRST);
    EXPECT_GE(mine_.lock_fd, 0);
    ASSERT_GE(mine_.listen_fd, 0);
    EXPECT_TRUE(file_exists(path(SINGLE_INSTANCE_SOCKET_FILE)));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance second;
        ::_exit(single_instance_acquire(dir_, second));
    }
    EXPECT_EQ(serve_until(mine_, 1), 1);
    EXPECT_EQ(wait_child(child), INSTANCE_RUNNING);
    EXPECT_EQ(mine_.served, 1);
}

TEST_F(SingleInstanceTest, EachRequestIsAnsweredWithTheCountServed) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The running instance: serves two requests, then ends properly.
        SingleInstance first;
        if (single_instance_acquire(dir_, first) != INSTANCE_FIRST) ::_exit(10);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(11);
        const int served = serve_until(first, 2);
        single_instance_release(first);
        ::_exit(served == 2 ? 0 : 12);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    int served = 0;
    EXPECT_EQ(single_instance_notify(dir_, &served, PATIENCE_MS), 1);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(single_instance_notify(dir_, &served, PATIENCE_MS), 1);
    EXPECT_EQ(served, 2);
    EXPECT_EQ(wait_child(child), 0);

    // Released: the socket file is gone and the next start is the first.
    EXPECT_FALSE(file_exists(path(SINGLE_INSTANCE_SOCKET_FILE)));
    EXPECT_EQ(single_instance_notify(dir_, &served, 0), 0);
    EXPECT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_FIRST);
}

TEST_F(SingleInstanceTest, ACrashedInstanceDoesNotBlockANewStart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance first;
        // Ends without releasing, as a crash would: the kernel drops the
        // lock, the socket file stays behind.
        ::_exit(single_instance_acquire(dir_, first) == INSTANCE_FIRST ? 0 : 1);
    }
    ASSERT_EQ(wait_child(child), 0);
    ASSERT_TRUE(file_exists(path(SINGLE_INSTANCE_SOCKET_FILE)));
    EXPECT_EQ(single_instance_notify(dir_, nullptr, 0), 0) << "nobody listens on the stale socket";

    ASSERT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_FIRST);
    ASSERT_GE(mine_.listen_fd, 0) << "the stale socket file was replaced";
    int served = 0;
    std::thread asker([&] { single_instance_notify(dir_, &served, PATIENCE_MS); });
    EXPECT_EQ(serve_until(mine_, 1), 1);
    asker.join();
    EXPECT_EQ(served, 1);
}

TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerStillMeansRunning) {
    // A process that holds the lock but has no listener yet (or hangs).
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string lock = dir_ + "/" + SINGLE_INSTANCE_LOCK_FILE;
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        if (::read(done[0], &byte, 1) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    EXPECT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_RUNNING);
    EXPECT_LT(mine_.lock_fd, 0);
    EXPECT_LT(mine_.listen_fd, 0);

    ASSERT_EQ(::write(done[1], &byte, 1), 1);
    ::close(done[1]);
    ::close(ready[0]);
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_FIRST);
}

TEST_F(SingleInstanceTest, AFolderWithALongPathWorks) {
    // The socket's own path does not fit a socket address.
    std::string deep = dir_;
    while (deep.size() < 150) deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    ASSERT_GE((deep + "/" + SINGLE_INSTANCE_SOCKET_FILE).size(), sizeof(sockaddr_un::sun_path));

    ASSERT_EQ(single_instance_acquire(deep, mine_), INSTANCE_FIRST);
    ASSERT_GE(mine_.listen_fd, 0);
    EXPECT_TRUE(file_exists(deep + "/" + SINGLE_INSTANCE_SOCKET_FILE));
    int served = 0;
    std::thread asker([&] { single_instance_notify(deep, &served, PATIENCE_MS); });
    EXPECT_EQ(serve_until(mine_, 1), 1);
    asker.join();
    EXPECT_EQ(served, 1);
    single_instance_release(mine_);
    EXPECT_FALSE(file_exists(deep + "/" + SINGLE_INSTANCE_SOCKET_FILE));
}

TEST_F(SingleInstanceTest, AFolderThatCannotHoldTheLockIsAnError) {
    const std::string file = path("plain-file");
    test::write_bytes(file, {1});
    EXPECT_EQ(single_instance_acquire(file + "/sub", mine_), INSTANCE_ERROR);
    EXPECT_LT(mine_.lock_fd, 0);
    single_instance_release(mine_);  // harmless on a guard never taken
}

TEST_F(SingleInstanceTest, OtherConnectionsAreNotCountedNorAnswered) {
    ASSERT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_FIRST);
    auto connect_and_send = [&](const std::string& text) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string p = path(SINGLE_INSTANCE_SOCKET_FILE);
        std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (!text.empty()) {
            EXPECT_EQ(::send(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        }
        ::shutdown(fd, SHUT_WR);
        return fd;
    };
    const int garbage = connect_and_send("hello there\n");
    const int silent = connect_and_send("");
    EXPECT_EQ(single_instance_serve(mine_), 0);
    EXPECT_EQ(mine_.served, 0);
    for (int fd : {garbage, silent}) {
        char buf[16];
        // End of file, or a reset where the request was left unread.
        EXPECT_LE(::recv(fd, buf, sizeof buf, 0), 0) << "closed without an answer";
        ::close(fd);
    }
}

// A writer tells the running instance that its files changed: counted
// when it comes from another process, never from the instance's own (its
// own writes would make it look again and again), and never answered. With
// nobody running the request is simply not sent, at once.
TEST_F(SingleInstanceTest, AskingToCheckIsCountedFromOtherProcessesOnly) {
    const std::string name = "DNVRemindMutex";
    EXPECT_EQ(single_instance_ask_check(dir_, name), 0) << "nobody runs";
    ASSERT_EQ(single_instance_acquire(dir_, mine_, name), INSTANCE_FIRST);

    EXPECT_EQ(single_instance_ask_check(dir_, name), 1);
    int checks = -1;
    EXPECT_EQ(single_instance_serve(mine_, &checks), 0);
    EXPECT_EQ(checks, 0) << "the instance's own request";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(single_instance_ask_check(dir_, name) == 1 ? 0 : 1);
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(single_instance_serve(mine_, &checks), 0) << "no front request";
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(mine_.served, 0);
}

// A later start may ask the running one to show the log: answered as a
// request for the front (the asker ends as it does for one) and counted
// apart, so the running program both comes up and opens its log.
TEST_F(SingleInstanceTest, AskingForTheLogIsAFrontRequestCountedApart) {
    ASSERT_EQ(single_instance_acquire(dir_, mine_), INSTANCE_FIRST);
    struct Case {
        InstanceAsk ask;
        int logs;
    };
    for (const Case c : {Case{ASK_LOG, 1}, Case{ASK_FRONT, 0}}) {
        SCOPED_TRACE(c.ask);
        int answered = -1;
        std::thread asker([&] {
            SingleInstance second;
            answered = single_instance_acquire(dir_, second, SINGLE_INSTANCE_NAME, c.ask) == INSTANCE_RUNNING &&
                       second.answered;
        });
        int front = 0, logs = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
        while (front == 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{mine_.listen_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) front += single_instance_serve(mine_, nullptr, &logs);
        }
        asker.join();
        EXPECT_EQ(front, 1);
        EXPECT_EQ(logs, c.logs);
        EXPECT_EQ(answered, 1);
    }
}

}  // namespace
}  // namespace dnv
