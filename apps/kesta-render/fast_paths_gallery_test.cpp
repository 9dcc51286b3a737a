// Every view kesta-render draws comes out the same, pixel for pixel, with the
// renderer's fast paths and with every one of them off (the plain reference), in
// both appearances and both system branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gallery.h"
#include "view/environment.h"
#include "view/host.h"
#include "view/render/display_list.h"
#include "view/render/test_support.h"

namespace {

constexpr double kScale = 2;  // as kesta-render draws
constexpr int kRounding = 1;   // levels of a channel

// As kesta-render draws a view.
std::vector<std::uint32_t> draw(const gallery::Entry& e, view::Appearance appearance, bool fast) {
    view::setFastPaths(fast);
    view::ViewHost host;
    gallery::settle(host, e, appearance);
    auto pixels = view::testing_support::pixelsOf(host.render(e.size, kScale).get());
    view::setFastPaths(true);
    return pixels;
}

const gallery::Entry& entryNamed(const std::string& name) {
    for (const auto& e : gallery::entries())
        if (e.name == name) return e;
    ADD_FAILURE() << "no view named " << name;
    return gallery::entries().front();
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : gallery::entries()) out.push_back(e.name);
    return out;
}

class FastPathsGallery : public testing::TestWithParam<std::string> {};

TEST_P(FastPathsGallery, GiveThePixelsOfThePlainPlay) {
    const gallery::Entry& e = entryNamed(GetParam());
    for (int version : {15, 26}) {
        view::setSystemMajorVersion(version);
        for (auto appearance : {view::Appearance::light, view::Appearance::dark}) {
            SCOPED_TRACE(std::string(view::appearanceName(appearance)) + " " + std::to_string(version));
            const auto fast = draw(e, appearance, true);
            const auto plain = draw(e, appearance, false);
            ASSERT_EQ(fast.size(), plain.size());
            // The fast paths composite some parts in another order than one surface
            // per group, where a channel may round one level apart; no more.
            const int width = static_cast<int>(std::ceil(e.size.width * kScale));
            std::size_t apart = 0, first = 0;
            int most = 0;
            for (std::size_t i = 0; i < fast.size(); ++i) {
                int here = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    here = std::max(here, std::abs(static_cast<int>((fast[i] >> shift) & 0xff) -
                                                   static_cast<int>((plain[i] >> shift) & 0xff)));
                if (here > kRounding && apart++ == 0) first = i;
                most = std::max(most, here);
            }
            // The first pixel too far apart and how many are: the whole frame would not read.
            EXPECT_EQ(apart, 0u) << "most " << most << " levels apart; first at x " << first % width << ", y "
                                 << first / width << ": " << std::hex << fast[first] << " drawn, "
                                 << plain[first] << " plainly";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, FastPathsGallery, testing::ValuesIn(names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
