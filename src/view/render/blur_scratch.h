#pragma once
// Working memory of the blurs, kept per thread from one blur to the next: a blur
// of a large surface works on three float images, and fresh ones cost a clearing
// pass and a page fault per page each time. Every buffer is handed out
// uninitialised; a blur writes each element before it reads it. Images larger
// than kMaxKept floats get buffers of their own, let go after the blur.

#include <cstddef>
#include <memory>

namespace view {

class BlurScratch {
  public:
    static constexpr std::size_t kMaxKept = std::size_t{2} << 20;

    // Buffers for an image of `pixels` floats and a line of `line` doubles.
    BlurScratch(std::size_t pixels, std::size_t line);
    ~BlurScratch();
    BlurScratch(const BlurScratch&) = delete;
    BlurScratch& operator=(const BlurScratch&) = delete;

    float* image(int which) const { return images_[which]; }  // which: 0, 1 or 2
    double* line() const { return line_; }

  private:
    float* images_[3] = {};
    double* line_ = nullptr;
    bool kept_ = false;  // the thread's kept buffers, held until this ends
    std::unique_ptr<float[]> own_;
    std::unique_ptr<double[]> ownLine_;
};

}  // namespace view
