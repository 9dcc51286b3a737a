#pragma once
// Picture files for the photo tests.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/media/media_test_support.h"

namespace orrinvel::media_testing {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A JPEG of width × height whose EXIF orientation is `orientation`.
inline std::string jpegWithOrientation(int width, int height, int orientation) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string jpeg(buffer, size);
    g_free(buffer);
    const std::string exif = std::string("\xFF\xE1\x00\x22", 4) + std::string("Exif\0\0", 6) +
                             std::string("MM\x00\x2A\x00\x00\x00\x08", 8) +
                             std::string("\x00\x01", 2) +
                             std::string("\x01\x12\x00\x03\x00\x00\x00\x01\x00", 9) +
                             std::string(1, static_cast<char>(orientation)) +
                             std::string("\x00\x00", 2) + std::string("\x00\x00\x00\x00", 4);
    return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

}  // namespace orrinvel::media_testing
