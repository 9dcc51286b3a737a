#pragma once
// Move-only owners of the C handles the view layer uses (Cairo, Pango, librsvg,
// GObject). Each releases its handle in exactly one place, its destructor.

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <utility>

namespace view {

template <typename T, void (*Release)(T*)>
class Handle {
  public:
    Handle() = default;
    explicit Handle(T* p) : p_(p) {}
    Handle(Handle&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset(T* p = nullptr) {
        if (p_) Release(p_);
        p_ = p;
    }
    T* release() { return std::exchange(p_, nullptr); }

  private:
    T* p_ = nullptr;
};

namespace detail {
inline void unrefObject(void* p) {
    g_object_unref(p);
}
template <typename T>
inline void unrefGObject(T* p) {
    unrefObject(p);
}
}  // namespace detail

using CairoContext = Handle<cairo_t, cairo_destroy>;
using CairoSurface = Handle<cairo_surface_t, cairo_surface_destroy>;
using CairoPattern = Handle<cairo_pattern_t, cairo_pattern_destroy>;
using CairoPath = Handle<cairo_path_t, cairo_path_destroy>;
using PangoLayoutHandle = Handle<PangoLayout, detail::unrefGObject<PangoLayout>>;
using PangoContextHandle = Handle<PangoContext, detail::unrefGObject<PangoContext>>;
using PangoFontDescriptionHandle = Handle<PangoFontDescription, pango_font_description_free>;
using PangoAttrListHandle = Handle<PangoAttrList, pango_attr_list_unref>;

// A surface shared by several owners (decoded images, cached renderings).
inline CairoSurface retainSurface(cairo_surface_t* s) {
    return CairoSurface(cairo_surface_reference(s));
}

}  // namespace view
