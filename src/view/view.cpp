// The View builder's own parts: the empty view every other starts from.
#include "view/view.h"

#include <memory>
#include <string_view>

#include "view/view_nodes.h"

namespace view {

namespace {

class EmptyNode : public Node {
  public:
    std::string_view typeName() const override { return "EmptyView"; }
    Size sizeThatFits(Proposal, Element&) const override { return {}; }
};

}  // namespace

namespace nodes {

const std::shared_ptr<const Node>& sharedEmptyNode() {
    static const std::shared_ptr<const Node> node = std::make_shared<EmptyNode>();
    return node;
}

}  // namespace nodes

View::View() : node_(nodes::sharedEmptyNode()) {}

View EmptyView() {
    return View();
}

}  // namespace view
