#include "view/windows/rounded_window.h"

#include "view/view.h"

namespace view {

namespace {

// What a container shows: one hosting view that fills it.
class FillingContainer : public ContainerView {
  public:
    FillingContainer(Rect frame, View content) : ContainerView(frame) {
        host_ = std::make_shared<HostingView>(std::move(content));
        addSubview(host_);
        host_->setFrame(bounds());
    }
    void layout() override { host_->setFrame(bounds()); }

  private:
    std::shared_ptr<HostingView> host_;
};

}  // namespace

RoundedWindow::RoundedWindow(std::string title, Rect contentRect, std::uint32_t styleMask)
    : Window({.frame = contentRect, .styleMask = styleMask, .title = std::move(title)}) {
    attributes.titlebarAppearsTransparent = true;
    attributes.titleVisible = false;
    attributes.opaque = false;
    attributes.backgroundColor = ColorValue(Color::clear());
}

void RoundedWindow::setContentView(std::shared_ptr<ContainerView> content) {
    content_ = std::move(content);
    if (!content_) {
        host().setRoot(EmptyView());
        return;
    }
    content_->setFrameSize(frame().size);
    View root = content_->view();
    if (double r = privateCornerRadius(); r > 0) root = root.clipShape(Shape::roundedRectangle(r));
    host().setRoot(root);
    host().layout(frame().size);
}

void RoundedWindow::setContent(View content) {
    setContentView(std::make_shared<FillingContainer>(Rect{{0, 0}, frame().size}, std::move(content)));
}

}  // namespace view
