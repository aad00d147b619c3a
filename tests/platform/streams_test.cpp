// The line reader's cap and the stop of reads and writes: a line over the cap is read
// past, named by its length, and the reader stays in step; a raised StreamStop ends a
// read that waits on a stream nobody writes to, and a write to a full pipe nobody reads.
#include "platform/streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace tarvo::platform {
namespace {

// A pipe holding `bytes`, its writer closed.
PipeEnd pipe_with(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  PipeEnd reader(fds[0]);
  std::thread writer([fd = fds[1], bytes] {
    (void)write_to_stream(fd, bytes);
    ::close(fd);
  });
  writer.detach();
  return reader;
}

TEST(LineReaderTest, ALineOverTheCapIsNamedByItsLengthAndReadPast) {
  struct Row {
    const char* name;
    std::string input;
    size_t too_long;  // the length the reader names
  } rows[] = {
      {"one byte over the cap", std::string(17, 'a') + "\nnext\n", 17},
      {"many buffers long", std::string(1000, 'b') + "\nnext\n", 1000},
      {"over at the end of input", "next\n" + std::string(40, 'c'), 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PipeEnd pipe = pipe_with(row.input);
    LineReader reader(pipe.fd(), 8, 16);
    std::string line;
    bool saw_next = false;
    bool saw_too_long = false;
    for (LineReader::Status status; (status = reader.next(line)) != LineReader::Status::kEnd;) {
      if (status == LineReader::Status::kTooLong) {
        saw_too_long = true;
        EXPECT_EQ(reader.too_long_bytes(), row.too_long);
        EXPECT_TRUE(line.empty());
      } else {
        ASSERT_EQ(status, LineReader::Status::kLine);
        EXPECT_EQ(line, "next\n");  // the line after (or before) it, whole
        saw_next = true;
      }
    }
    EXPECT_TRUE(saw_next);
    EXPECT_TRUE(saw_too_long);
  }
}

TEST(StreamStopTest, ARaisedStopEndsAWaitingRead) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PipeEnd read_end(fds[0]), write_end(fds[1]);  // the writer stays open and silent
  StreamStop stop;
  ASSERT_GE(stop.descriptor(), 0);
  LineReader reader(read_end.fd(), 64, 64, stop.descriptor());
  auto waiting = std::async(std::launch::async, [&reader] {
    std::string line;
    return reader.next(line);
  });
  stop.raise();
  EXPECT_EQ(waiting.get(), LineReader::Status::kError);
  EXPECT_EQ(reader.error(), "Operation canceled");

  // Cleared, it stops nothing: a reader over the same stream reads what comes.
  stop.clear();
  ASSERT_TRUE(write_to_stream(write_end.fd(), "line\n"));
  LineReader again(read_end.fd(), 64, 64, stop.descriptor());
  std::string line;
  EXPECT_EQ(again.next(line), LineReader::Status::kLine);
  EXPECT_EQ(line, "line\n");
}

TEST(StreamStopTest, ARaisedStopEndsAWriteToAFullPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PipeEnd read_end(fds[0]), write_end(fds[1]);
  StreamStop stop;
  // Read while it is written: every byte arrives, in order, through page-sized writes.
  std::string sent;
  for (int i = 0; sent.size() < 300000; ++i) sent += std::to_string(i) + ",";
  auto received = std::async(std::launch::async, [&read_end, size = sent.size()] {
    std::string got(size, '\0');
    size_t at = 0;
    while (at < size) {
      ssize_t n = ::read(read_end.fd(), got.data() + at, size - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    got.resize(at);
    return got;
  });
  ASSERT_TRUE(write_to_stream(write_end.fd(), sent, stop.descriptor()));
  EXPECT_EQ(received.get(), sent);

  // Nobody reads any more: the pipe fills, and the write waits until the stop.
  auto waiting = std::async(std::launch::async, [&write_end, &stop] {
    return write_to_stream(write_end.fd(), std::string(4 * 1024 * 1024, 'y'), stop.descriptor());
  });
  stop.raise();
  Result<void> written = waiting.get();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Operation canceled");
}

}  // namespace
}  // namespace tarvo::platform
