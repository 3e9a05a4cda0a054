#include "encoder/pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace mmpeg {
namespace {

using Number = std::unique_ptr<int>;

std::vector<int> ReadAll(Pipe<Number>& pipe) {
  std::vector<int> read;
  while (const Number number = pipe.Next()) read.push_back(*number);
  return read;
}

TEST(Pipe, HandsItemsOverInOrderThroughASmallQueue) {
  Pipe<Number> pipe(2, [](const Pipe<Number>::Put& put) {
    for (int i = 0; i < 100; ++i) put(std::make_unique<int>(i));
  });
  const std::vector<int> read = ReadAll(pipe);
  ASSERT_EQ(read.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(read[i], i);
  EXPECT_EQ(pipe.Next(), nullptr);  // and stays ended
}

TEST(Pipe, RaisesTheWorkersFailureAfterTheItemsBeforeIt) {
  Pipe<Number> pipe(8, [](const Pipe<Number>::Put& put) {
    put(std::make_unique<int>(1));
    put(std::make_unique<int>(2));
    throw EncoderError("clip.avi: no picture could be decoded");
  });
  EXPECT_EQ(*pipe.Next(), 1);
  EXPECT_EQ(*pipe.Next(), 2);
  try {
    pipe.Next();
    FAIL() << "no failure raised";
  } catch (const EncoderError& error) {
    EXPECT_STREQ(error.what(), "clip.avi: no picture could be decoded");
  }
}

TEST(Pipe, AReaderThatLeavesEarlyStopsTheWorker) {
  std::atomic<int> made{0};
  {
    Pipe<Number> pipe(1, [&](const Pipe<Number>::Put& put) {
      for (;;) {
        put(std::make_unique<int>(made));
        ++made;
      }
    });
    EXPECT_EQ(*pipe.Next(), 0);
  }  // would never end if the worker went on waiting for room
  EXPECT_LE(made.load(), 3);
}

}  // namespace
}  // namespace mmpeg
