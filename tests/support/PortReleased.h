// Whether the loader has let go of a simulated controller's port as it should.
#pragma once

#include "simulator/SimulatedController.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Every open of the port has been closed, and the port is left as it was found: not in
// exclusive mode.
inline ::testing::AssertionResult PortReleased(const SimulatedController& controller) {
    if (!WaitUntil([&] { return controller.Closes() == controller.Opens(); })) {
        return ::testing::AssertionFailure()
               << controller.Opens() << " opens but " << controller.Closes() << " closes";
    }
    const int slave = ::open(controller.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    int exclusive = 1;
    const bool asked = ::ioctl(slave, TIOCGEXCL, &exclusive) == 0;
    ::close(slave);
    if (!asked || exclusive != 0) {
        return ::testing::AssertionFailure() << "left in exclusive mode";
    }
    return ::testing::AssertionSuccess();
}
