#include "view/render/back_buffer.h"

#include <new>

namespace view {

namespace {

const cairo_user_data_key_t kBlockKey{};

void releaseBlock(void* p) {
    delete static_cast<std::shared_ptr<void>*>(p);
}

// Room for a frame a little larger than asked: a window growing frame by frame
// takes a new block every few frames, not every one.
std::size_t roomFor(std::size_t bytes) {
    return bytes + bytes / 4;
}

// A block much larger than its frame gives its memory back.
bool tooLarge(std::size_t capacity, std::size_t bytes) {
    return capacity > 4 * roomFor(bytes);
}

}  // namespace

CairoSurface BackBuffers::surface(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return {};
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    std::shared_ptr<Block> block;
    // A block is free when only this pool holds it (no surface over it lives).
    for (const auto& b : blocks_)
        if (b.use_count() == 1 && b->capacity >= bytes && !tooLarge(b->capacity, bytes)) block = b;
    if (!block)
        for (auto& b : blocks_)
            if (b.use_count() == 1) {
                b = std::make_shared<Block>();
                block = b;
                break;
            }
    if (!block && blocks_.size() < kMostBlocks) block = blocks_.emplace_back(std::make_shared<Block>());
    if (!block) return CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (block->capacity < bytes) {
        block->data.reset(new (std::nothrow) unsigned char[roomFor(bytes)]);
        block->capacity = block->data ? roomFor(bytes) : 0;
        if (!block->data) return {};
    }
    CairoSurface s(cairo_image_surface_create_for_data(block->data.get(), CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return {};
    // The surface keeps its memory alive past the pool.
    auto* owner = new std::shared_ptr<void>(block);
    if (cairo_surface_set_user_data(s.get(), &kBlockKey, owner, releaseBlock) != CAIRO_STATUS_SUCCESS) {
        delete owner;
        return {};
    }
    return s;
}

std::size_t BackBuffers::keptBytes() const {
    std::size_t n = 0;
    for (const auto& b : blocks_) n += b->capacity;
    return n;
}

}  // namespace view
