#pragma once
// Helpers shared by the platform's tests: temporary folders and the helper program.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace platform::testing_support {

// A fresh folder under the temporary directory, removed with its contents at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kesta-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The helper program built beside the tests (see platform_test_helper.cpp).
inline std::string helperPath() { return KESTA_TEST_HELPER; }

}  // namespace platform::testing_support
