#pragma once
// For tests: binary property lists laid out by hand, as another program's
// writer would leave them, independent of the platform's own writer.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/plist.h"

namespace platform::testing_support {

// A binary property list laid out by hand: objects in the order the test adds
// them, 2-byte references and 4-byte offsets.
class ReferenceBinaryWriter {
  public:
    static std::string bigEndian(std::uint64_t v, int bytes) {
        std::string out;
        for (int k = bytes - 1; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
        return out;
    }
    int add(std::string object) {
        objects_.push_back(std::move(object));
        return int(objects_.size()) - 1;
    }
    int integer(std::int64_t i) { return add("\x13" + bigEndian(std::uint64_t(i), 8)); }
    int unsigned128(std::uint64_t u) { return add("\x14" + bigEndian(0, 8) + bigEndian(u, 8)); }
    int boolean(bool b) { return add(b ? "\x09" : "\x08"); }
    // One, two or four bytes, as keyed archivers write them.
    int uid(std::uint32_t u) {
        const int bytes = u <= 0xFF ? 1 : u <= 0xFFFF ? 2 : 4;
        return add(std::string(1, char(0x80 | (bytes - 1))) + bigEndian(u, bytes));
    }
    int real(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return add("\x23" + bigEndian(bits, 8));
    }
    int date(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return add("\x33" + bigEndian(bits, 8));
    }
    int ascii(const std::string& s) { return add(marker(0x5, s.size()) + s); }
    int utf16(const std::u16string& s) {
        std::string out = marker(0x6, s.size());
        for (char16_t unit : s) out += bigEndian(unit, 2);
        return add(out);
    }
    int array(const std::vector<int>& refs) {
        std::string out = marker(0xA, refs.size());
        for (int r : refs) out += bigEndian(std::uint64_t(r), 2);
        return add(out);
    }
    int dict(const std::vector<std::pair<int, int>>& entries) {
        std::string out = marker(0xD, entries.size());
        for (const auto& e : entries) out += bigEndian(std::uint64_t(e.first), 2);
        for (const auto& e : entries) out += bigEndian(std::uint64_t(e.second), 2);
        return add(out);
    }
    std::string bytes(int top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects_) {
            offsets.push_back(out.size());
            out += o;
        }
        const std::uint64_t table = out.size();
        for (auto offset : offsets) out += bigEndian(offset, 4);
        out += std::string(6, '\0') + char(4) + char(2);
        out +=
            bigEndian(objects_.size(), 8) + bigEndian(std::uint64_t(top), 8) + bigEndian(table, 8);
        return out;
    }

  private:
    static std::string marker(unsigned kind, std::size_t length) {
        if (length < 15) return std::string(1, char(kind << 4 | length));
        return std::string(1, char(kind << 4 | 0xF)) + "\x11" + bigEndian(length, 2);
    }
    std::vector<std::string> objects_;
};

// Domain files of another program holding values at the edges of the stored
// forms, with what they hold.
struct ReferenceFile {
    std::string name;
    std::string bytes;
    PlistValue::Dictionary values;
};

inline std::vector<ReferenceFile> referenceFiles() {
    const std::uint64_t big = (std::uint64_t(1) << 63) + 5;
    const std::string nul("a\0b", 3);
    ReferenceBinaryWriter w;
    const std::vector<std::pair<int, int>> entries = {
        {w.ascii("date1900"), w.date(-3187296000.5)},
        {w.ascii("date2100"), w.date(3124137600.25)},
        {w.ascii("dateFraction"), w.date(0.125)},
        {w.ascii("min"), w.integer(INT64_MIN)},
        {w.ascii("max"), w.integer(INT64_MAX)},
        {w.ascii("big"), w.unsigned128(big)},
        {w.ascii("umax"), w.unsigned128(UINT64_MAX)},
        {w.ascii("nul"), w.ascii(nul)},
        {w.ascii("control"), w.ascii("\x01\x1f")},
        {w.ascii("wide"), w.utf16(u"\u00e9\U0001D11E")},
        {w.ascii("real"), w.real(0.1)},
        {w.ascii("nested"), w.array({w.integer(1), w.array({w.ascii("deep")}),
                                     w.dict({{w.ascii("k"), w.boolean(true)}})})},
    };
    const PlistValue::Array nested = {PlistValue::integer(1),
                                      PlistValue::array({PlistValue::string("deep")}),
                                      PlistValue::dictionary({{"k", PlistValue::boolean(true)}})};
    ReferenceFile binary{"binary",
                         w.bytes(w.dict(entries)),
                         {{"date1900", PlistValue::date(-3187296000.5)},
                          {"date2100", PlistValue::date(3124137600.25)},
                          {"dateFraction", PlistValue::date(0.125)},
                          {"min", PlistValue::integer(INT64_MIN)},
                          {"max", PlistValue::integer(INT64_MAX)},
                          {"big", PlistValue::unsignedInteger(big)},
                          {"umax", PlistValue::unsignedInteger(UINT64_MAX)},
                          {"nul", PlistValue::string(nul)},
                          {"control", PlistValue::string("\x01\x1f")},
                          {"wide", PlistValue::string("\xc3\xa9\xf0\x9d\x84\x9e")},
                          {"real", PlistValue::real(0.1)},
                          {"nested", PlistValue::array(nested)}}};
    // Written as lenient writers do: control characters raw or as references.
    ReferenceFile xml{"XML",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n"
                      "\t<key>date1900</key>\n\t<date>1900-01-01T00:00:00Z</date>\n"
                      "\t<key>date2100</key>\n\t<date>2100-01-01T00:00:00Z</date>\n"
                      "\t<key>dateFraction</key>\n\t<date>2001-01-01T00:00:00.125Z</date>\n"
                      "\t<key>min</key>\n\t<integer>-9223372036854775808</integer>\n"
                      "\t<key>max</key>\n\t<integer>9223372036854775807</integer>\n"
                      "\t<key>big</key>\n\t<integer>9223372036854775813</integer>\n"
                      "\t<key>umax</key>\n\t<integer>18446744073709551615</integer>\n"
                      "\t<key>nul</key>\n\t<string>a&#0;b</string>\n"
                      "\t<key>control</key>\n\t<string>\x01&#x1f;</string>\n"
                      "\t<key>wide</key>\n\t<string>\xc3\xa9\xf0\x9d\x84\x9e</string>\n"
                      "\t<key>real</key>\n\t<real>0.1</real>\n"
                      "\t<key>nested</key>\n\t<array>\n\t\t<integer>1</integer>\n"
                      "\t\t<array><string>deep</string></array>\n"
                      "\t\t<dict><key>k</key><true/></dict>\n\t</array>\n"
                      "</dict>\n</plist>\n",
                      binary.values};
    xml.values["date1900"] = PlistValue::date(-3187296000.0);
    xml.values["date2100"] = PlistValue::date(3124137600.0);
    return {binary, xml};
}

}  // namespace platform::testing_support
