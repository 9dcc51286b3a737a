#include "ui/panel/notices.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "kit/house/palette.h"
#include "view/controls.h"
#include "view/material.h"
#include "view/selectable_text.h"
#include "view/windows/sheet.h"

namespace ui {

using namespace view;
namespace House = house::House;
namespace fs = std::filesystem;

std::optional<fs::path> acknowledgementsFolder(const platform::Bundle& bundle) {
    auto resources = bundle.resourcesPath();
    if (!resources) return std::nullopt;
    return *resources / "Acknowledgements";
}

int noticeRank(std::string_view file) {
    if (file == windowGeometryNoticeName) return 0;
    if (file == updateFrameworkNoticeName) return 1;
    return 2;
}

namespace {

bool isUTF8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                                 : c >= 0xF0 && c < 0xF5 ? 3 : 4;
        if (more == 4 || i + more >= s.size()) return false;
        const auto c1 = more ? static_cast<unsigned char>(s[i + 1]) : 0;
        // No overlong three- and four-byte forms, no surrogates, nothing past U+10FFFF.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 >= 0x90))
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// White space and line breaks (ASCII and the Unicode ones) off both ends.
std::string trimmed(const std::string& s) {
    auto isSpace = [](std::string_view rest) -> size_t {
        if (rest.empty()) return 0;
        unsigned char c = rest[0];
        if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
        static constexpr std::string_view wide[] = {"\u0085", "\u00a0", "\u1680", "\u2000",
                                                    "\u2001", "\u2002", "\u2003", "\u2004",
                                                    "\u2005", "\u2006", "\u2007", "\u2008",
                                                    "\u2009", "\u200a", "\u2028", "\u2029",
                                                    "\u202f", "\u205f", "\u3000", "\ufeff"};
        for (auto w : wide)
            if (rest.substr(0, w.size()) == w) return w.size();
        return 0;
    };
    std::string_view v = s;
    while (size_t n = isSpace(v)) v.remove_prefix(n);
    // From the end: step back over whole characters.
    while (!v.empty()) {
        size_t start = v.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(v[start]) & 0xC0) == 0x80) --start;
        if (isSpace(v.substr(start)) != v.size() - start) break;
        v.remove_suffix(v.size() - start);
    }
    return std::string(v);
}

std::optional<std::string> readWhole(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

}  // namespace

std::vector<Notice> loadNotices(const std::optional<fs::path>& folder) {
    std::vector<Notice> notices;
    if (!folder) return notices;
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    if (ec) return notices;
    for (const auto& entry : it) {
        const fs::path& p = entry.path();
        if (p.extension() != ".txt") continue;
        auto content = readWhole(p);
        if (!content || !isUTF8(*content)) continue;
        notices.push_back({p.stem().string(), trimmed(*content)});
    }
    std::sort(notices.begin(), notices.end(), [](const Notice& a, const Notice& b) {
        int ra = noticeRank(a.file), rb = noticeRank(b.file);
        return ra != rb ? ra < rb : a.file < b.file;
    });
    return notices;
}

namespace {

View divider() {
    return Rectangle().fill(SystemColor::separator()).frame(View::FrameOptions{.height = 1});
}

const Font& noticeFont() {
    static const Font font = Font::system(10, FontWeight::regular, FontDesign::monospaced);
    return font;
}

// The prominent capsule button of the sheet's footer.
View pillButton(std::string title, double minWidth) {
    return Text(std::move(title))
        .font(Font::system(13, FontWeight::medium))
        .foregroundStyle(Color::white())
        .lineLimit(1)
        .padding(EdgeInsets{5, 14, 5, 14})
        .frame(View::FrameOptions{.minWidth = minWidth})
        .background(Capsule().fill(House::accent()))
        .fixedSize()
        .accessibilityElement(View::AXChildren::combine)
        .accessibilityAddTraits("button")
        .accessibilityAddTraits("default");
}

}  // namespace

View OpenSourceLicensesView::body() const {
    auto heading =
        VStack(VStackOptions{.spacing = 4, .alignment = HAlign::leading},
               Text("Open-source licenses")
                   .font(Font::system(15, FontWeight::semibold))
                   .foregroundStyle(House::ink()),
               Text("Orrinvel Kesta includes open-source code. Its licenses ask for these notices "
                    "to come with every copy.")
                   .font(Font::system(12))
                   .foregroundStyle(House::inkSoft()))
            .padding(EdgeInsets{18, 20, 12, 20});
    std::vector<View> rows;
    for (size_t i = 0; i < notices.size(); ++i) {
        if (i > 0) rows.push_back(divider());
        rows.push_back(SelectableText(notices[i].file, notices[i].text)
                           .font(noticeFont())
                           .foregroundStyle(House::ink())
                           .frame(View::FrameOptions{.maxWidth = infinity,
                                                     .alignment = Alignment::leading()})
                           .id("notice." + notices[i].file));
    }
    if (notices.empty())
        rows.push_back(Text(std::string(noNoticesMessage))
                           .font(Font::system(12))
                           .foregroundStyle(House::inkSoft()));
    auto list = ScrollView(ScrollOptions{.showsIndicators = true},
                           VStack(VStackOptions{.spacing = 18, .alignment = HAlign::leading},
                                  std::move(rows))
                               .padding(20));
    auto footer = HStack(HStackOptions{}, Spacer(),
                         Button(pillButton("Done", 52), done,
                                {.style = plainButtonStyle(), .isDefaultAction = true})
                             .id("done"))
                      .padding(EdgeInsets{12, 20, 12, 20});
    return VStack(VStackOptions{.spacing = 0, .alignment = HAlign::leading}, heading, divider(),
                  list, divider(), footer)
        .frame(View::FrameOptions{.minWidth = 560, .maxWidth = infinity, .minHeight = 360,
                                  .maxHeight = infinity, .alignment = Alignment::topLeading()});
}

namespace {
// The sheet window as the notices see it.
class LicensesSheet : public view::SheetWindow, public Sheet {
  public:
    using SheetWindow::SheetWindow;
    void close() override { closeSheet(); }
};

class WindowSheetParent : public SheetParent {
  public:
    explicit WindowSheetParent(view::Window& window) : window_(window) {}
    bool hasAttachedSheet() const override { return window_.attachedSheet() != nullptr; }
    std::shared_ptr<Sheet> beginSheet(SheetSpec sheetSpec) override {
        auto sheet = std::make_shared<LicensesSheet>(view::SheetWindow::SheetOptions{
            .contentRect = sheetSpec.contentRect,
            .styleMask = sheetSpec.styleMask,
            .minSize = sheetSpec.minSize,
            .releasedWhenClosed = sheetSpec.releasedWhenClosed,
            .background = sheetSpec.background});
        sheet->cancelOperation = sheetSpec.cancelOperation;
        sheet->defaultAction = sheetSpec.defaultAction;
        sheet->setSheetContent(sheetSpec.content);
        if (!view::beginSheet(window_, sheet)) return nullptr;
        return sheet;
    }

  private:
    view::Window& window_;
};
}  // namespace

void showAcknowledgements(view::Window& window, const std::optional<fs::path>& folder) {
    WindowSheetParent parent(window);
    showAcknowledgements(parent, folder);
}

void showAcknowledgements(SheetParent& window, const std::optional<fs::path>& folder) {
    if (window.hasAttachedSheet()) return;
    // The closures hold the sheet weakly: once the parent has ended it, nothing keeps it.
    auto handle = std::make_shared<std::weak_ptr<Sheet>>();
    auto close = [handle] {
        if (auto sheet = handle->lock()) sheet->close();
    };
    SheetSpec sheetSpec;
    sheetSpec.background = Materials::popover();
    OpenSourceLicensesView content{loadNotices(folder), close};
    sheetSpec.content = content.body();
    sheetSpec.cancelOperation = close;
    sheetSpec.defaultAction = [content] { content.pressDone(); };
    *handle = window.beginSheet(std::move(sheetSpec));
}

}  // namespace ui
