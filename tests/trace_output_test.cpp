// The window's trace writer against a stand-in standard output that takes a given number of
// bytes and then stalls, as a pipe whose reader stopped reading does.
#include "chart/trace_output.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/standard_output.h"

namespace {

std::string delivered;  // what standard output took, in order
std::size_t room = 0;   // bytes it takes before it stalls
bool gone = false;      // output that failed: everything is taken and lost
std::size_t calls = 0;

}  // namespace

bool StandardOutputReady(int) {
  return gone || room > 0;
}

std::size_t TryWriteStandardOutput(const char* bytes, std::size_t size) {
  ++calls;
  if (gone) return size;
  std::size_t taken = size < room ? size : room;
  delivered.append(bytes, taken);
  room -= taken;
  return taken;
}

namespace {

class TraceOutput : public testing::Test {
 protected:
  void SetUp() override {
    delivered.clear();
    room = 1 << 30;
    gone = false;
    calls = 0;
  }
  void Load(const std::string& trace, std::size_t pieces = 1) {
    std::size_t step = trace.size() / pieces + 1;
    for (std::size_t at = 0; at < trace.size(); at += step) {
      std::string piece = trace.substr(at, step);
      WriteTraceWithoutWaiting(&trace_, piece.data(), piece.size(), false);
    }
    WriteTraceWithoutWaiting(&trace_, nullptr, 0, true);
  }
  WaitingTrace trace_;
};

TEST_F(TraceOutput, GoesStraightOutWhenTheOutputTakesIt) {
  Load("\n point -5 first", 3);
  Load("\n point -5 second");
  EXPECT_EQ(delivered, "\n point -5 first\n point -5 second");
}

TEST_F(TraceOutput, WaitsWhileTheReaderStallsAndFollowsInOrder) {
  room = 4;
  Load("abcdefgh");
  EXPECT_EQ(delivered, "abcd");
  Load("ijkl");  // the reader still reads nothing
  EXPECT_EQ(delivered, "abcd");
  room = 1 << 30;
  Load("mn");
  EXPECT_EQ(delivered, "abcdefghijklmn");
}

TEST_F(TraceOutput, DropsWholeLoadsThatNoLongerFit) {
  room = 0;
  const std::string big(kWaitingTraceCapacity / 2 + 1, 'x');
  Load("A" + big);     // waits
  Load("B" + big, 4);  // does not fit beside it: dropped whole, even the pieces that fitted
  Load("C");           // fits again
  room = 1 << 30;
  Load("D");
  EXPECT_EQ(delivered, "A" + big + "CD");
}

// A load whose trace began to go out goes out whole, however long it is and however long the
// reader stalls in its middle; the loads after it that do not fit wait or are dropped whole.
TEST_F(TraceOutput, ALoadThatBeganToGoOutGoesOutWhole) {
  const std::string huge(kWaitingTraceCapacity * 3 / 2, 'h');
  room = 1000;
  Load("H" + huge, 20);  // the first 1000 bytes go out, then the reader stalls
  Load("I" + std::string(kWaitingTraceCapacity, 'i'));  // no room beside it: dropped whole
  room = 1 << 30;
  Load("J");
  EXPECT_EQ(delivered, "H" + huge + "J");

  delivered.clear();
  room = 0;
  Load("K" + huge, 20);  // nothing went out, and it does not fit: dropped whole
  room = 1 << 30;
  Load("L");
  EXPECT_EQ(delivered, "L");
}

TEST_F(TraceOutput, ALoadBiggerThanTheBufferStillPassesAWorkingOutput) {
  const std::string huge(kWaitingTraceCapacity * 2, 'y');
  Load(huge, 8);
  EXPECT_EQ(delivered, huge);
}

TEST_F(TraceOutput, FinishingSendsWhatWaitsAndNeverWaitsForAStalledReader) {
  room = 3;
  Load("abcdefgh");
  FinishTrace(trace_);  // the reader still stalls: it returns, and the rest still waits
  EXPECT_EQ(delivered, "abc");
  room = 1 << 30;
  FinishTrace(trace_);
  EXPECT_EQ(delivered, "abcdefgh");
}

TEST_F(TraceOutput, OutputThatIsGoneLosesTheTraceAndKeepsNothing) {
  gone = true;
  Load(std::string(kWaitingTraceCapacity * 3, 'z'), 5);
  gone = false;
  Load("after");
  EXPECT_EQ(delivered, "after") << "nothing waited for an output that was gone";
}

}  // namespace
