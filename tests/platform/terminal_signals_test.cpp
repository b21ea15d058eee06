/*
 * Checks that WriteAll writes a whole text, gives up at its time limit, or stops on a write error.
 * The fixture opens a fresh pipe for each test and closes what is left of it afterwards; the tests
 * differ in whether the reader reads late, not at all, or is gone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "platform/terminal/terminal_signals.h"

namespace {

using platform::terminal_signals::WriteAll;

// A pipe stands in for a terminal nobody reads: it takes what fits in its
// buffer and then nothing more.
class Pipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_.data()), 0); }
  void TearDown() override {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  void close_reader() {
    close(fds_[0]);
    // The -1 keeps TearDown from closing the same number twice.
    fds_[0] = -1;
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }

  std::string read_all() {
    // The writer is still open, so a blocking read of an empty pipe would wait forever. The two
    // ends have separate flags, so this does not disturb the later checks on the writer.
    fcntl(reader(), F_SETFL, fcntl(reader(), F_GETFL) | O_NONBLOCK);
    std::string got;
    std::array<char, 4096> buffer{};
    for (ssize_t n; (n = read(reader(), buffer.data(), buffer.size())) > 0;)
      got.append(buffer.data(), n);
    return got;
  }

 private:
  std::array<int, 2> fds_{};
};

TEST_F(Pipe, WhatFitsIsWrittenWhole) {
  const std::string text = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
  EXPECT_TRUE(WriteAll(writer(), text.data(), text.size(), 200));
  EXPECT_EQ(read_all(), text);
  // The flag belongs to the open file, which other processes may share, so leaving it set would
  // change their writes too.
  EXPECT_EQ(fcntl(writer(), F_GETFL) & O_NONBLOCK, 0) << "the file is given back blocking";
}

TEST_F(Pipe, AReaderThatNeverReadsHoldsItNoLongerThanTheLimit) {
  const std::string text(1 << 20, 'x');  // more than any pipe holds
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteAll(writer(), text.data(), text.size(), 100));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows that it waited for room instead of failing at the first full buffer; the
  // upper one allows for a busy machine.
  EXPECT_GE(took, std::chrono::milliseconds(90));
  EXPECT_LT(took, std::chrono::milliseconds(600));
  const size_t taken = read_all().size();
  EXPECT_GT(taken, 0u) << "as much as the pipe took";
  EXPECT_LT(taken, text.size());
  EXPECT_EQ(fcntl(writer(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(Pipe, WithoutALimitItWaitsForASlowReader) {
  const std::string text(1 << 20, 'x');  // more than any pipe holds
  std::string got;
  std::thread slow([&] {
    // Long past any limit the other tests use.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::array<char, 4096> buffer{};
    while (got.size() < text.size()) {
      const ssize_t n = read(reader(), buffer.data(), buffer.size());
      if (n <= 0) break;
      got.append(buffer.data(), static_cast<size_t>(n));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const bool written =
      WriteAll(writer(), text.data(), text.size(), platform::terminal_signals::kNoLimit);
  const auto took = std::chrono::steady_clock::now() - start;
  // The thread fills got by reference, so got may be read only after the join.
  slow.join();
  EXPECT_TRUE(written);
  // The text overfills the pipe, so writing cannot end before the reader wakes at 700 ms; the
  // margin covers the clock starting after the thread.
  EXPECT_GE(took, std::chrono::milliseconds(600));
  EXPECT_EQ(got, text);
  EXPECT_EQ(fcntl(writer(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(Pipe, AReaderThatIsGoneEndsItAtOnce) {
  close_reader();
  // EPIPE, as a terminal that is gone gives EIO; not the signal.
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  // By default SIGPIPE would end the test process. The setting is process-wide, hence the restore
  // at the end.
  sigaction(SIGPIPE, &ignore, &old);
  const std::string text = "restore";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteAll(writer(), text.data(), text.size(), 1000));
  // Far below the limit of 1000 ms, so the error itself must have ended the call.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
