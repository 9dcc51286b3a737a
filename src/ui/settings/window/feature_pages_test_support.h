#pragma once
// Reading the feature pages in tests: the texts a host shows, in all or under one view.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/host.h"

namespace kesta::testing_support {

// The texts of the Text views at and under `e`, in tree order.
inline std::vector<std::string> textsOf(const view::Element* e) {
    std::vector<std::string> out;
    std::function<void(const view::Element&)> walk = [&](const view::Element& el) {
        if (el.view.node() && el.node().typeName() == "Text") {
            const std::string dump = el.node().dumpProperties(el);
            const auto end = dump.rfind("\" font=");
            out.push_back(end == std::string::npos ? dump : dump.substr(1, end - 1));
        }
        for (const auto& c : el.children) walk(*c);
    };
    if (e) walk(*e);
    return out;
}

inline std::vector<std::string> shownTexts(const view::ViewHost& h) {
    return textsOf(&h.root());
}

// The texts under the view `id` joined by " | "; "(none)" when there is no such view.
inline std::string textUnder(const view::ViewHost& h, std::string_view id) {
    const view::Element* e = h.find(id);
    if (!e) return "(none)";
    std::string joined;
    for (const auto& t : textsOf(e)) joined += (joined.empty() ? "" : " | ") + t;
    return joined;
}

inline bool shows(const view::ViewHost& h, std::string_view text) {
    for (const auto& t : shownTexts(h))
        if (t == text) return true;
    return false;
}

}  // namespace kesta::testing_support
