#pragma once
// Tests only: a private D-Bus bus. PrivateBus starts a dbus-daemon of its own (its own
// configuration, a socket in a temporary folder) and stops it when destroyed. Any
// floor's tests may use it: it needs nothing above the platform.

#include <fstream>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/test_support.h"

namespace platform::testing_support {

class PrivateBus {
  public:
    PrivateBus() {
        auto config = folder_.path() / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                 "Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/"
                                 "busconfig.dtd\">\n"
                                 "<busconfig><type>session</type>"
                                 "<listen>unix:path="
                              << (folder_.path() / "bus").string()
                              << "</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                 "</busconfig>\n";
        auto pipe = makePipe();
        if (!pipe) return;
        auto child = ChildProcess::spawn({
            .executable = "/usr/bin/dbus-daemon",
            .arguments = {"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                          "--print-address"},
            .environment = {"PATH=/usr/bin:/bin"},
            .standardInput = StandardStream::null(),
            .standardOutput = StandardStream::descriptor(pipe->writeEnd.get()),
        });
        if (!child) return;
        daemon_.emplace(std::move(*child));
        pipe->writeEnd.reset();
        if (auto line = testing_support::readLine(pipe->readEnd.get())) address_ = *line;
    }
    ~PrivateBus() {
        if (daemon_) daemon_->waitOrTerminate(0);
    }
    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }

  private:
    testing_support::TemporaryFolder folder_;
    std::optional<ChildProcess> daemon_;
    std::string address_;
};

}  // namespace platform::testing_support
