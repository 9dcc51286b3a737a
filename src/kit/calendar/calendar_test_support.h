#pragma once
// Test fixtures of the calendar documents: a temporary shared folder, preference
// store and runtime folder, and small value builders.

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kit/shared/shared_documents.h"
#include "platform/defaults.h"
#include "platform/plist.h"
#include "platform/test_support.h"

namespace orrinvel::calendar_testing {

inline std::string uuid(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

inline platform::PlistValue dataValue(const std::string& bytes) {
    return platform::PlistValue::data(platform::PlistValue::Data(bytes.begin(), bytes.end()));
}

// Shared documents and preferences in a temporary folder; the standard domain is `fixture.app`.
class StoreTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        // One runtime folder for the whole test program: the process's distributed
        // centre keeps its socket where it first made it.
        static platform::testing_support::TemporaryFolder runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        SharedDocuments::setBaseFolder(temp_.path() / "base");
        previousStandard_ = platform::Defaults::standardDomainName();
        platform::Defaults::setStoreFolder(temp_.path() / "preferences");
        platform::Defaults::setStandardDomainName("fixture.app");
    }
    void TearDown() override {
        platform::Defaults::setStandardDomainName(previousStandard_);
        platform::Defaults::setStoreFolder(std::nullopt);
        SharedDocuments::setBaseFolder(std::nullopt);
    }
    const std::filesystem::path& root() const { return temp_.path(); }

  private:
    platform::testing_support::TemporaryFolder temp_;
    std::string previousStandard_;
};

}  // namespace orrinvel::calendar_testing
