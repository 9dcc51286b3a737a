#include "view/render/blur_scratch.h"

namespace view {

namespace {

struct Kept {
    std::unique_ptr<float[]> images;  // three of `capacity` each
    std::size_t capacity = 0;
    std::unique_ptr<double[]> line;
    std::size_t lineCapacity = 0;
    bool inUse = false;
};

Kept& kept() {
    thread_local Kept k;
    return k;
}

}  // namespace

BlurScratch::BlurScratch(std::size_t pixels, std::size_t line) {
    Kept& k = kept();
    if (!k.inUse && pixels <= kMaxKept && line <= kMaxKept) {
        if (k.capacity < pixels) {
            k.images.reset(new float[3 * pixels]);
            k.capacity = pixels;
        }
        if (k.lineCapacity < line) {
            k.line.reset(new double[line]);
            k.lineCapacity = line;
        }
        k.inUse = kept_ = true;
        for (int i = 0; i < 3; ++i) images_[i] = k.images.get() + i * k.capacity;
        line_ = k.line.get();
        return;
    }
    own_.reset(new float[3 * pixels]);
    ownLine_.reset(new double[line]);
    for (int i = 0; i < 3; ++i) images_[i] = own_.get() + i * pixels;
    line_ = ownLine_.get();
}

BlurScratch::~BlurScratch() {
    if (kept_) kept().inUse = false;
}

}  // namespace view
