#pragma once
// The views kesta-render can draw, by name.

#include <functional>
#include <string>
#include <vector>

#include "view/environment.h"
#include "view/host.h"
#include "view/view.h"

namespace gallery {

struct Entry {
    std::string name;
    view::Size size;
    std::function<view::View()> make;
};

const std::vector<Entry>& entries();

// Puts `e` in `host` as kesta-render draws it: in `appearance`, laid out at its
// size, updated once and with its animations at their end.
void settle(view::ViewHost& host, const Entry& e, view::Appearance appearance);

// A small soft caption, and a view under one: how the sheets name their views.
view::View caption(std::string s);
view::View labelled(std::string title, view::View v);

// A backdrop so translucent surfaces have something to show through.
view::View backdrop(view::View content);

}  // namespace gallery
