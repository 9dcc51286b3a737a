#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::TemporaryFolder;

struct PngHeader {
    unsigned width = 0, height = 0;
    int depth = 0, colourType = -1;
    friend bool operator==(const PngHeader&, const PngHeader&) = default;
};

std::ostream& operator<<(std::ostream& os, const PngHeader& h) {
    return os << h.width << "x" << h.height << " depth " << h.depth << " type " << h.colourType;
}

PngHeader header(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 26 || bytes.substr(12, 4) != "IHDR") return {};
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::uint8_t(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20), int(bytes[24]), int(bytes[25])};
}

class KestaBrandTest : public testing::Test {
  protected:
    ExitStatus tool(std::vector<std::string> args) {
        args.insert(args.begin(), "kesta-brand");
        auto run = runAndCapture({.executable = KESTA_BRAND,
                                  .arguments = args,
                                  .environment = {"PATH=/usr/bin:/bin"},
                                  .standardInput = StandardStream::null(),
                                  .standardError = StandardStream::null()},
                                 1 << 16, 60);
        EXPECT_TRUE(run);
        return run ? run->status : ExitStatus{};
    }
    TemporaryFolder temp;
};

TEST_F(KestaBrandTest, WritesTheMarkAsAlphaAtTheHeightAndTheDawnAtItsCanvas) {
    struct Case {
        std::vector<std::string> args;
        const char* file;
        PngHeader png;
    };
    const Case cases[] = {
        {{}, "orrinvel-mark-18.png", {19, 18, 8, 0}},
        {{"--height", "40"}, "orrinvel-mark-40.png", {20, 40, 8, 0}},
        {{"--height", "18", "--scale", "2"}, "orrinvel-mark-18.png", {38, 36, 8, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto out = temp.path() / std::to_string(&c - cases);
        auto args = c.args;
        args.insert(args.begin(), {"--out", out.string()});
        EXPECT_EQ(tool(args), ExitStatus::exited(0));
        EXPECT_EQ(header(out / c.file), c.png);
        EXPECT_EQ(header(out / "orrinvel-dawn.png").width, 2560u);
        EXPECT_EQ(header(out / "orrinvel-dawn.png").height, 1664u);
    }
}

TEST_F(KestaBrandTest, RefusesSizesItCannotDraw) {
    for (const char* height : {"0", "-3", "900", "nonsense"}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(tool({"--out", temp.path().string(), "--height", height}), ExitStatus::exited(2));
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
}  // namespace platform
