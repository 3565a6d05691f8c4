/*
 * Compares the whole text built from a product name and a delay in seconds, so a change of wording
 * fails here.
 */
#include "lib/startup/watchdog.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Watchdog, MessageNamesTheProductTheDelayAndTheRuntime) {
    EXPECT_EQ(zr::watchdog_message("Lumatrope Zirerir", 45),
              "Lumatrope Zirerir could not bring up its window within 45 seconds and will close.\n\n"
              "Please start it again. If this keeps happening, check that the WebKitGTK runtime is installed and "
              "working.");
}

}  // namespace
