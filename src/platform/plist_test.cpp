#include "platform/plist.h"
#include "platform/reference_plist_writer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <plist/plist.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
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
        {PlistKind::uid, PlistValue::uid(7)},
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
        EXPECT_EQ(value.uidValue().has_value(), kind == PlistKind::uid);
    }
    EXPECT_EQ(PlistValue::integer(8).realValue(), 8.0);
    EXPECT_NE(PlistValue::integer(1), PlistValue::boolean(true));
    EXPECT_NE(PlistValue::real(3), PlistValue::integer(3));
}

TEST(PlistValueTest, XMLFormKeepsEveryKindAndNesting) {
    PlistValue::Dictionary d;
    for (const auto& [kind, value] : oneOfEachKind())
        if (kind != PlistKind::uid) d[std::string(plistKindName(kind))] = value;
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

// XML holds whole seconds only, the one form strict readers take: a date with a
// fraction stays exact in the binary form. Fractions that others wrote are read.
TEST(PlistValueTest, XMLDatesAreWholeSecondsAndEveryOtherDateStaysExact) {
    const double lastSecondOf9999 = 252423993599;  // 9999-12-31T23:59:59Z
    struct Case {
        double date;
        const char* text;  // its XML form, or null when only binary holds it
    };
    const std::vector<Case> cases = {
        {0, "2001-01-01T00:00:00Z"},
        {3124137600, "2100-01-01T00:00:00Z"},   // past 2038
        {-3187296000, "1900-01-01T00:00:00Z"},  // before 1901
        {-63113904000, "0001-01-01T00:00:00Z"},
        {lastSecondOf9999, "9999-12-31T23:59:59Z"},
        {0.25, nullptr},
        {-0.75, nullptr},
        {-0.3, nullptr},     // in the half second before 2001
        {-1e-9, nullptr},
        {-5e-324, nullptr},
        {788918400.125, nullptr},
        {lastSecondOf9999 + 0.5, nullptr},  // within the last second of 9999
        {lastSecondOf9999 + 1, nullptr},    // year 10000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const PlistValue value = PlistValue::date(c.date);
        EXPECT_EQ(xmlHoldsExactly(value), c.text != nullptr);
        if (c.text) {
            const std::string xml = toXMLPropertyList(value);
            EXPECT_NE(xml.find(std::string("<date>") + c.text + "</date>"), std::string::npos) << xml;
            EXPECT_EQ(parsePropertyList(xml), value);
        }
        const std::string stored = encodePropertyList(value);
        EXPECT_EQ(stored.rfind("bplist00", 0) == 0, c.text == nullptr);
        EXPECT_EQ(parsePropertyList(stored), value);
    }
    const std::string others =
        "<plist version=\"1.0\"><date>2000-12-31T23:59:59.25Z</date></plist>";
    EXPECT_EQ(parsePropertyList(others), PlistValue::date(-0.75));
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

TEST(PlistValueTest, DescribesDatesOutOfTheCalendarsReachAsNumbers) {
    struct Case {
        double date;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0.5, "2001-01-01T00:00:00.500Z"},
        {std::numeric_limits<double>::infinity(), "date(inf s after 2001-01-01)"},
        {-std::numeric_limits<double>::infinity(), "date(-inf s after 2001-01-01)"},
        {std::numeric_limits<double>::quiet_NaN(), "date(nan s after 2001-01-01)"},
        {1e300, "date(1e+300 s after 2001-01-01)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(PlistValue::date(c.date)), c.text);
    }
    EXPECT_EQ(describe(PlistValue::uid(12)), "uid(12)");
}

TEST(PlistValueTest, PrintsDataAsHex) {
    std::ostringstream out;
    out << PlistValue::data({0x00, 0xab, 0x10});
    EXPECT_EQ(out.str(), "<00ab10>");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

using testing_support::ReferenceBinaryWriter;

const std::string kNulText("a\0b", 3);

// Values at the edges of what the stored forms hold, and whether XML holds them.
struct EdgeValue {
    std::string name;
    PlistValue value;
    bool inXML;
};

std::vector<EdgeValue> edgeValues() {
    return {
        {"date 1850", PlistValue::date(-4752086400.0), true},
        {"date 2100", PlistValue::date(3124137600.0), true},
        {"date fraction", PlistValue::date(788918400.125), false},
        {"date before the reference, fraction", PlistValue::date(-0.75), false},
        {"date a tiny fraction after the reference", PlistValue::date(5e-324), false},
        {"uid", PlistValue::uid(0), false},
        {"uids of every width",
         PlistValue::array({PlistValue::uid(255), PlistValue::uid(256), PlistValue::uid(65536),
                            PlistValue::uid(std::uint64_t(1) << 32), PlistValue::uid(UINT64_MAX)}),
         false},
        {"date in year 20000", PlistValue::date(5.7e11), false},
        {"date infinite", PlistValue::date(-std::numeric_limits<double>::infinity()), false},
        {"INT64_MIN", PlistValue::integer(INT64_MIN), true},
        {"INT64_MAX", PlistValue::integer(INT64_MAX), true},
        {"2^63+5", PlistValue::unsignedInteger((std::uint64_t(1) << 63) + 5), true},
        {"UINT64_MAX", PlistValue::unsignedInteger(UINT64_MAX), true},
        {"small integers",
         PlistValue::array({PlistValue::integer(0), PlistValue::integer(255),
                            PlistValue::integer(256), PlistValue::integer(-1),
                            PlistValue::integer(65536)}),
         true},
        {"string with NUL", PlistValue::string(kNulText), false},
        {"control characters", PlistValue::string("\x01\x1f\x7f|\x0b"), false},
        {"tab, line feed and carriage return", PlistValue::string("a\tb\nc\rd\r\n"), true},
        {"non-ASCII", PlistValue::string("\xc3\xa9 \xf0\x9d\x84\x9e \xe2\x82\xac"), true},
        {"markup", PlistValue::string("]]> <&> &amp;"), true},
        {"long", PlistValue::string(std::string(300, 'x')), true},
        {"real extremes",
         PlistValue::array({PlistValue::real(5e-324), PlistValue::real(-0.0),
                            PlistValue::real(1.7976931348623157e308)}),
         true},
        {"nested",
         PlistValue::array({PlistValue::dictionary(
             {{"inner", PlistValue::array({PlistValue::array({}), PlistValue::dictionary({})})},
              {"", PlistValue::string("empty key")}})}),
         true},
        {"key with NUL", PlistValue::dictionary({{kNulText, PlistValue::boolean(true)}}), false},
    };
}

TEST(PlistFormsTest, EveryValueRoundTripsExactly) {
    for (const auto& c : edgeValues()) {
        SCOPED_TRACE(c.name);
        const PlistValue wrapped = PlistValue::dictionary({{"v", c.value}});
        EXPECT_EQ(xmlHoldsExactly(wrapped), c.inXML);
        EXPECT_EQ(parsePropertyList(toBinaryPropertyList(wrapped)), wrapped);
        EXPECT_EQ(parsePropertyList(encodePropertyList(wrapped)), wrapped);
        auto xml = parsePropertyList(toXMLPropertyList(wrapped));
        ASSERT_TRUE(xml) << "the XML form always reads back";
        if (c.inXML) {
            EXPECT_EQ(*xml, wrapped);
        }
    }
}

// A marker's low nibble holds lengths up to 14; 15 means "a length follows".
TEST(PlistFormsTest, LengthsAroundTheMarkersLimitRoundTrip) {
    for (const std::size_t n : {14u, 15u, 16u}) {
        SCOPED_TRACE(n);
        PlistValue::Array items;
        PlistValue::Dictionary entries;
        std::string wide;
        for (std::size_t k = 0; k < n; ++k) {
            items.push_back(PlistValue::integer(std::int64_t(k)));
            entries["k" + std::to_string(100 + k)] = PlistValue::boolean(k % 2 == 0);
            wide += "\xc3\xa9";  // one UTF-16 unit each
        }
        struct Case {
            const char* what;
            PlistValue value;
            unsigned kind;  // the marker's high nibble
        };
        const std::vector<Case> cases = {
            {"string", PlistValue::string(std::string(n, 'a')), 0x5},
            {"UTF-16 string", PlistValue::string(wide), 0x6},
            {"data", PlistValue::data(PlistValue::Data(n, 0x5a)), 0x4},
            {"array", PlistValue::array(items), 0xA},
            {"dictionary", PlistValue::dictionary(entries), 0xD},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string binary = toBinaryPropertyList(c.value);
            EXPECT_EQ(parsePropertyList(binary), c.value);
            // The top object comes first: its length inline below 15, else 0xF.
            ASSERT_GT(binary.size(), 8u);
            EXPECT_EQ(static_cast<unsigned char>(binary[8]), c.kind << 4 | std::min<unsigned>(n, 15));
        }
        // Read back from another writer's layout as well.
        ReferenceBinaryWriter w;
        std::vector<int> refs;
        for (std::size_t k = 0; k < n; ++k) refs.push_back(w.integer(std::int64_t(k)));
        const int list = w.array(refs);
        const int text = w.ascii(std::string(n, 'a'));
        const int utf16 = w.utf16(std::u16string(n, u'\u00e9'));
        EXPECT_EQ(parsePropertyList(w.bytes(w.array({list, text, utf16}))),
                  PlistValue::array({PlistValue::array(items), PlistValue::string(std::string(n, 'a')),
                                     PlistValue::string(wide)}));
    }
}

TEST(PlistFormsTest, UIDsReadAndWriteBackAsUIDs) {
    ReferenceBinaryWriter w;
    const int top = w.dict({{w.ascii("$top"), w.dict({{w.ascii("root"), w.uid(1)}})},
                            {w.ascii("$objects"), w.array({w.ascii("$null"), w.uid(300)})}});
    const PlistValue expected = PlistValue::dictionary({
        {"$top", PlistValue::dictionary({{"root", PlistValue::uid(1)}})},
        {"$objects", PlistValue::array({PlistValue::string("$null"), PlistValue::uid(300)})},
    });
    const auto read = parsePropertyList(w.bytes(top));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(parsePropertyList(encodePropertyList(expected)), expected);
    const std::string xml = toXMLPropertyList(PlistValue::uid(5));
    EXPECT_NE(xml.find("<dict>\n\t<key>CF$UID</key>\n\t<integer>5</integer>\n</dict>"),
              std::string::npos)
        << xml;
}

TEST(PlistFormsTest, UnsignedIntegersReadOnlyAsUnsigned) {
    const auto big = PlistValue::unsignedInteger((std::uint64_t(1) << 63) + 5);
    EXPECT_EQ(big.integerValue(), std::nullopt);
    EXPECT_EQ(big.unsignedIntegerValue(), (std::uint64_t(1) << 63) + 5);
    EXPECT_EQ(big.realValue(), 9223372036854775813.0);
    EXPECT_EQ(PlistValue::integer(-1).unsignedIntegerValue(), std::nullopt);
    EXPECT_EQ(PlistValue::unsignedInteger(7), PlistValue::integer(7)) << "one form per value";
    EXPECT_EQ(describe(big), "9223372036854775813");
}

TEST(PlistFormsTest, FilesOfOtherWritersReadExactly) {
    ReferenceBinaryWriter w;
    const std::vector<std::pair<int, int>> entries = {
        {w.ascii("old"), w.date(-3187296000.5)},
        {w.ascii("future"), w.date(3124137600.25)},
        {w.ascii("min"), w.integer(INT64_MIN)},
        {w.ascii("big"), w.unsigned128((std::uint64_t(1) << 63) + 5)},
        {w.ascii("max"), w.unsigned128(UINT64_MAX)},
        {w.ascii("nul"), w.ascii(kNulText)},
        {w.ascii("wide"), w.utf16(u"\u00e9\U0001D11E")},
        {w.ascii("list"), w.array({w.integer(1), w.array({w.ascii("deep")})})},
    };
    const PlistValue expected = PlistValue::dictionary({
        {"old", PlistValue::date(-3187296000.5)},
        {"future", PlistValue::date(3124137600.25)},
        {"min", PlistValue::integer(INT64_MIN)},
        {"big", PlistValue::unsignedInteger((std::uint64_t(1) << 63) + 5)},
        {"max", PlistValue::unsignedInteger(UINT64_MAX)},
        {"nul", PlistValue::string(kNulText)},
        {"wide", PlistValue::string("\xc3\xa9\xf0\x9d\x84\x9e")},
        {"list", PlistValue::array(
                     {PlistValue::integer(1), PlistValue::array({PlistValue::string("deep")})})},
    });
    EXPECT_EQ(parsePropertyList(w.bytes(w.dict(entries))), expected);

    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x\">\n"
        "<plist version=\"1.0\"><!-- a comment --><dict>\r\n"
        "<key>old</key><date>1900-01-01T00:00:00Z</date>"
        "<key>future</key><date> 2100-01-01T00:00:00.25Z </date>"
        "<key>min</key><integer>-9223372036854775808</integer>"
        "<key>big</key><integer>9223372036854775813</integer>"
        "<key>hex</key><integer>0x1F</integer>"
        "<key>text</key><string>a&#13;&#x9;<![CDATA[<&>]]>&lt;\r\nb</string>"
        "<key>inf</key><real>+infinity</real>"
        "<key>yes</key><true></true>"
        "<key>bytes</key><data>\n  AP8Q\n</data>"
        "<key>empty</key><string/>"
        "</dict></plist>";
    const PlistValue expectedXML = PlistValue::dictionary({
        {"old", PlistValue::date(-3187296000.0)},
        {"future", PlistValue::date(3124137600.25)},
        {"min", PlistValue::integer(INT64_MIN)},
        {"big", PlistValue::unsignedInteger((std::uint64_t(1) << 63) + 5)},
        {"hex", PlistValue::integer(31)},
        {"text", PlistValue::string("a\r\t<&><\nb")},
        {"inf", PlistValue::real(std::numeric_limits<double>::infinity())},
        {"yes", PlistValue::boolean(true)},
        {"bytes", PlistValue::data({0x00, 0xff, 0x10})},
        {"empty", PlistValue::string("")},
    });
    EXPECT_EQ(parsePropertyList(xml), expectedXML);
}

TEST(PlistFormsTest, XMLFormIsWellFormedForStrictParsersAndLibplist) {
    PlistValue::Dictionary d;
    for (const auto& c : edgeValues()) d[c.name] = c.value;
    const std::string xml = toXMLPropertyList(PlistValue::dictionary(d));

    xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "plist.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr) << "not well-formed XML 1.0:\n" << xml;
    // The carriage return survives a strict parser's line-end handling.
    bool sawCarriageReturn = false;
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        for (xmlNodePtr e = n->children; e; e = e->next) {
            if (e->type != XML_ELEMENT_NODE) continue;
            xmlChar* content = xmlNodeGetContent(e);
            if (std::string(reinterpret_cast<char*>(content)) == "a\tb\nc\rd\r\n")
                sawCarriageReturn = true;
            xmlFree(content);
        }
    }
    xmlFreeDoc(doc);
    EXPECT_TRUE(sawCarriageReturn);

    plist_t node = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(plist_get_node_type(node), PLIST_DICT);
    EXPECT_EQ(plist_dict_get_size(node), d.size());
    plist_free(node);
}

TEST(PlistFormsTest, HostileFilesGiveNoneWithoutDeepRecursion) {
    constexpr int kDeep = 1000000;
    std::string deepXML = "<plist>";
    for (int i = 0; i < kDeep; ++i) deepXML += "<array>";
    for (int i = 0; i < kDeep; ++i) deepXML += "</array>";
    deepXML += "</plist>";

    ReferenceBinaryWriter deepBinary;  // each array holds the next
    for (int i = 0; i < kDeep; ++i)
        deepBinary.add(std::string("\xA1") + ReferenceBinaryWriter::bigEndian((i + 1) % 65536, 2));

    ReferenceBinaryWriter cycle;
    cycle.add(std::string("\xA1") + ReferenceBinaryWriter::bigEndian(0, 2));

    // 60 levels of an array holding the level below twice: 2^60 values unfolded.
    ReferenceBinaryWriter bomb;
    bomb.add("\x09");
    for (int i = 1; i <= 60; ++i)
        bomb.add(std::string("\xA2") + ReferenceBinaryWriter::bigEndian(i - 1, 2) +
                 ReferenceBinaryWriter::bigEndian(i - 1, 2));

    struct Case {
        std::string name, bytes;
    };
    const std::vector<Case> cases = {
        {"deep XML", deepXML},
        {"deep binary", deepBinary.bytes(0)},
        {"cycle", cycle.bytes(0)},
        {"shared arrays unfolding", bomb.bytes(60)},
        {"entity of a document type",
         "<!DOCTYPE plist [<!ENTITY x \"boom\">]><plist><string>&x;</string></plist>"},
        {"binary header only", "bplist00"},
        {"unknown element", "<plist><integer>1<b/></integer></plist>"},
        {"integer below INT64_MIN", "<plist><integer>-9223372036854775809</integer></plist>"},
        {"integer above UINT64_MAX", "<plist><integer>18446744073709551616</integer></plist>"},
        {"impossible date", "<plist><date>2001-13-01T00:00:00Z</date></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsePropertyList(c.bytes), std::nullopt);
    }
}

TEST(PlistFormsTest, EveryCutOrFlippedByteOfAFileIsSafe) {
    PlistValue::Dictionary d;
    for (const auto& c : edgeValues()) d[c.name] = c.value;
    const std::string binary = toBinaryPropertyList(PlistValue::dictionary(d));
    // Under the sanitizers, any read out of bounds fails the test.
    for (std::size_t n = 0; n < binary.size(); ++n)
        EXPECT_EQ(parsePropertyList(std::string_view(binary).substr(0, n)), std::nullopt) << n;
    const std::string xml = toXMLPropertyList(PlistValue::dictionary(d));
    for (std::size_t n = 0; n < xml.size(); ++n)
        (void)parsePropertyList(std::string_view(xml).substr(0, n));
    for (const std::string* bytes : {&binary, &xml}) {
        for (std::size_t at = 8; at < bytes->size(); ++at) {
            std::string flipped = *bytes;
            flipped[at] = char(flipped[at] ^ 0xFF);
            (void)parsePropertyList(flipped);
        }
    }
}

}  // namespace
}  // namespace platform
