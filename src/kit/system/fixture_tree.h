#pragma once
// Tests only: a temporary folder standing in for /proc and /sys, filled file by file.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/test_support.h"

namespace orrinvel::testing {

class FixtureTree {
  public:
    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path operator/(const std::string& relative) const { return root() / relative; }

    // Writes (replaces) one file, making its folders.
    void write(const std::string& relative, const std::string& text) const {
        auto path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::trunc) << text;
    }
    // A symbolic link at `relative` pointing to `target`.
    void link(const std::string& relative, const std::string& target) const {
        auto path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        std::filesystem::create_symlink(target, path);
    }
    // Copies a folder of real files (a fixture of `testdata`) to `relative`.
    void copy(const std::string& relative, const std::filesystem::path& source) const {
        auto path = root() / relative;
        std::filesystem::create_directories(path);
        std::filesystem::copy(source, path, std::filesystem::copy_options::recursive |
                                                std::filesystem::copy_options::overwrite_existing);
    }
    void remove(const std::string& relative) const {
        std::filesystem::remove_all(root() / relative);
    }

  private:
    platform::testing_support::TemporaryFolder folder_;
};

}  // namespace orrinvel::testing
