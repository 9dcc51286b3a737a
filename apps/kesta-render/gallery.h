#pragma once
// The views kesta-render can draw, by name.

#include <functional>
#include <string>
#include <vector>

#include "view/view.h"

namespace gallery {

struct Entry {
    std::string name;
    view::Size size;
    std::function<view::View()> make;
};

const std::vector<Entry>& entries();

// A small soft caption, and a view under one: how the sheets name their views.
view::View caption(std::string s);
view::View labelled(std::string title, view::View v);

// A backdrop so translucent surfaces have something to show through.
view::View backdrop(view::View content);

}  // namespace gallery
