#pragma once
// Controls the settings pages share: a segmented picker with a sliding accent pill
// (options may be shown but not chosen), a card with a symbol, title, optional
// detail and value above a control, and a slider for whole points. None keeps a
// setting: each shows what its caller passes and reports a choice through the
// caller's closure. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "view/view.h"

namespace ui {

template <typename Value>
struct KestaSegment {
    Value value;
    std::string title;  // shown verbatim
    std::optional<std::string> symbol;
    // Set: shown but not chosen, and this says why.
    std::optional<std::string> unavailable;
};

// One segment as the picker draws it.
struct SegmentLook {
    std::string title;
    std::optional<std::string> symbol;
    std::optional<std::string> unavailable;
};

// The segments' corner radius: 12 stacked, else 0.44 × height; the module's is 4 more.
double segmentCornerRadius(double height, bool stacked);

// The picker over looks: `selected` is the index of the selection, none when it
// matches no option (the pill then sits under the first); `choose` gets an index.
view::View KestaSegmentedView(std::vector<SegmentLook> options, std::optional<int> selected, double height,
                              bool stacked, std::function<void(int)> choose);

// The picker; it never changes `selection` itself.
template <typename Value>
view::View KestaSegmented(Value selection, std::vector<KestaSegment<Value>> options, double height, bool stacked,
                          std::function<void(Value)> choose) {
    std::vector<SegmentLook> looks;
    std::optional<int> selected;
    for (size_t i = 0; i < options.size(); ++i) {
        looks.push_back({options[i].title, options[i].symbol, options[i].unavailable});
        if (!selected && options[i].value == selection) selected = int(i);
    }
    std::vector<Value> values;
    for (const auto& o : options) values.push_back(o.value);
    return KestaSegmentedView(std::move(looks), selected, height, stacked, [values, choose](int i) {
        if (choose && i >= 0 && size_t(i) < values.size()) choose(values[size_t(i)]);
    });
}

// A card: symbol, title, optional detail and value, and the control 12 below.
view::View SettingModule(std::string symbol, std::string title, std::optional<std::string> detail,
                         std::optional<std::string> value, view::View control);

// A slider for a length in whole points, a symbol at each end; `set` gets every
// movement rounded to a whole number (halves away from zero).
view::View PointsSlider(std::string title, double value, double lo, double hi, std::string low, std::string high,
                        std::function<void(double)> set);
// What PointsSlider reports for a slider value.
double wholePoints(double value);

}  // namespace ui
