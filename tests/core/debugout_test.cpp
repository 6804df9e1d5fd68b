/*
 * Swaps in a sink that collects text, then puts the returned one back before the captured string
 * goes.
 */
#include "core/debugout.h"

#include <gtest/gtest.h>

TEST(DebugOutput, SinkReceivesTextAndCanBeRestored) {
    std::string seen;
    auto previous = Ravik2::SetDebugOutputSink([&](const std::string& t) { seen += t; });
    Ravik2::OutputDebugString("a line\n");
    Ravik2::SetDebugOutputSink(previous);
    Ravik2::OutputDebugString("not seen\n");
    EXPECT_EQ(seen, "a line\n");
}
