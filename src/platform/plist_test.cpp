#include "platform/plist.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

// One value of every kind, keyed by the kind's name.
std::vector<std::pair<PlistKind, PlistValue>> oneOfEachKind() {
    return {
        {PlistKind::boolean, PlistValue::boolean(true)},
        {PlistKind::integer, PlistValue::integer(-42)},
        {PlistKind::real, PlistValue::real(2.5)},
        {PlistKind::string, PlistValue::string("text")},
        {PlistKind::data, PlistValue::data({0x00, 0xff, 0x10})},
        {PlistKind::date, PlistValue::date(788918400)},
        {PlistKind::array, PlistValue::array({PlistValue::integer(1)})},
        {PlistKind::dictionary, PlistValue::dictionary({{"k", PlistValue::boolean(false)}})},
    };
}

TEST(PlistValueTest, EachKindReadsOnlyAsItself) {
    for (const auto& [kind, value] : oneOfEachKind()) {
        SCOPED_TRACE(plistKindName(kind));
        EXPECT_EQ(value.kind(), kind);
        EXPECT_EQ(value.boolValue().has_value(), kind == PlistKind::boolean);
        EXPECT_EQ(value.integerValue().has_value(), kind == PlistKind::integer);
        // Both numbers read as reals; a Boolean does not.
        EXPECT_EQ(value.realValue().has_value(),
                  kind == PlistKind::real || kind == PlistKind::integer);
        EXPECT_EQ(value.stringValue().has_value(), kind == PlistKind::string);
        EXPECT_EQ(value.dataValue().has_value(), kind == PlistKind::data);
        EXPECT_EQ(value.dateValue().has_value(), kind == PlistKind::date);
        EXPECT_EQ(value.arrayValue() != nullptr, kind == PlistKind::array);
        EXPECT_EQ(value.dictionaryValue() != nullptr, kind == PlistKind::dictionary);
    }
    EXPECT_EQ(PlistValue::integer(8).realValue(), 8.0);
    EXPECT_NE(PlistValue::integer(1), PlistValue::boolean(true));
    EXPECT_NE(PlistValue::real(3), PlistValue::integer(3));
}

TEST(PlistValueTest, XMLFormKeepsEveryKindAndNesting) {
    PlistValue::Dictionary d;
    for (const auto& [kind, value] : oneOfEachKind()) d[std::string(plistKindName(kind))] = value;
    d["markup <&> \"quoted\" ü"] = PlistValue::string("a < b && c > d ]]> é");
    d["empty string"] = PlistValue::string("");
    d["empty data"] = PlistValue::data({});
    d["extremes"] =
        PlistValue::array({PlistValue::integer(INT64_MIN), PlistValue::integer(INT64_MAX),
                           PlistValue::real(0.1), PlistValue::real(-1e300)});
    d["nested"] = PlistValue::array(
        {PlistValue::dictionary({{"deeper", PlistValue::array({})}}), PlistValue::dictionary({})});
    const PlistValue original = PlistValue::dictionary(d);
    const std::string xml = toXMLPropertyList(original);
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_EQ(parsePropertyList(xml), original);
}

TEST(PlistValueTest, StoredDatesKeepWholeSeconds) {
    struct Case {
        double date, stored;
    };
    for (const auto& c : std::vector<Case>{{788918400.4, 788918400}, {-100.0, -100}, {12.6, 13}}) {
        SCOPED_TRACE(c.date);
        auto back = parsePropertyList(
            toXMLPropertyList(PlistValue::dictionary({{"d", PlistValue::date(c.date)}})));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back->find("d"), PlistValue::date(c.stored));
    }
}

TEST(PlistValueTest, TextThatIsNoPropertyListGivesNone) {
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<array>";
    for (int i = 0; i < 1000; ++i) deep += "</array>";
    const std::vector<std::string> inputs = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        "<plist><integer>12",
        "<plist>" + deep + "</plist>",
    };
    for (const auto& text : inputs) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(parsePropertyList(text), std::nullopt);
    }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(PlistValueTest, PrintsDataAsHex) {
    std::ostringstream out;
    out << PlistValue::data({0x00, 0xab, 0x10});
    EXPECT_EQ(out.str(), "<00ab10>");
}

}  // namespace
}  // namespace platform
