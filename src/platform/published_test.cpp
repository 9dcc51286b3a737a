#include "platform/published.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

class Model : public ObservableObject {
  public:
    Published<int> count{*this, 0};
    Published<std::string> name{*this, "a"};
};

TEST(PublishedTest, OwnerHearsEachChangeFirstThenTheFieldsOwnObservers) {
    Model model;
    std::vector<std::string> heard;
    model.observeWillChange(
        [&] { heard.push_back("owner, count still " + std::to_string(*model.count)); });
    model.count.willSet().subscribe(
        [&](const int& v) { heard.push_back("count " + std::to_string(v)); });
    int names = 0;
    model.name.willSet().subscribe([&](const std::string&) { ++names; });

    model.count.set(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"owner, count still 0", "count 3"}));
    EXPECT_EQ(*model.count, 3);
    EXPECT_FALSE(model.count.setIfChanged(3));  // equal: nobody hears
    EXPECT_EQ(heard.size(), 2u);
    model.count.set(3);  // a plain set always announces
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_TRUE(model.name.setIfChanged("b"));
    EXPECT_EQ(names, 1);
    EXPECT_EQ(heard.size(), 5u);
}

TEST(StreamTest, ASubscriberRemovedDuringASendIsNotToldAfterwards) {
    Stream<int> stream;
    std::vector<int> first, second;
    Stream<int>::Token secondToken = 0;
    stream.subscribe([&](const int& v) {
        first.push_back(v);
        stream.unsubscribe(secondToken);
    });
    secondToken = stream.subscribe([&](const int& v) { second.push_back(v); });
    stream.send(1);
    stream.send(2);
    EXPECT_EQ(first, (std::vector<int>{1, 2}));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(stream.subscriberCount(), 1u);
}

}  // namespace
}  // namespace platform
