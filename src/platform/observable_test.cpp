#include "platform/observable.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class Counter : public ObservableObject {
public:
    void set(int v) {
        if (v == value_) return;
        notifyWillChange();
        value_ = v;
    }
    int value() const { return value_; }

private:
    int value_ = 0;
};

TEST(ObservableTest, ObserversHearBeforeTheChange) {
    Counter c;
    std::vector<int> seen;
    c.observeWillChange([&] { seen.push_back(c.value()); });
    c.set(1);
    c.set(1);
    c.set(2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(ObservableTest, RemovingDuringDeliveryIsSafe) {
    Counter c;
    int a = 0, b = 0;
    ObservableObject::Token tb = 0;
    ObservableObject::Token ta = c.observeWillChange([&] {
        ++a;
        c.removeObserver(ta);
        c.removeObserver(tb);
    });
    tb = c.observeWillChange([&] { ++b; });
    c.set(5);
    c.set(6);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c.observerCount(), 0u);
}

}  // namespace
}  // namespace platform
