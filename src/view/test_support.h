#pragma once
// Helpers of the view layer's tests: frames by id, with the renderer's pixel
// helpers beside them.

#include <gtest/gtest.h>

#include <string>

#include "view/host.h"
#include "view/render/test_support.h"

namespace view::testing_support {

inline Rect frameOf(const ViewHost& host, std::string_view id) {
    const Element* e = host.find(id);
    EXPECT_NE(e, nullptr) << "no view with id " << id;
    return e ? e->frame : Rect{};
}

inline void expectRectNear(Rect actual, Rect expected, double tolerance = 0.01) {
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << actual << " vs " << expected;
}

}  // namespace view::testing_support
