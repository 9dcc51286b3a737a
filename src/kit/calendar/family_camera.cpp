#include "kit/calendar/family_camera.h"

#include <algorithm>

#include "kit/shared/shared_json.h"
#include "platform/clock.h"

namespace orrinvel {

namespace {

// A timer at a wall date, as a delay on the main loop's media clock.
std::shared_ptr<platform::Timer> mainTimer(double delay, double interval, double tolerance,
                                           std::function<void(platform::Timer&)> handler) {
    return platform::RunLoop::main().addTimer(platform::mediaTime() + std::max(delay, 0.0),
                                              interval, std::move(handler), tolerance,
                                              platform::RunLoopMode::commonModes);
}

}  // namespace

// --- the value ---

void FamilyCameraUse::prune(double now) {
    std::erase_if(claims, [now](const auto& entry) { return entry.second.until <= now; });
}

void FamilyCameraUse::claim(const std::string& claimant, double now) {
    claims[claimant] = {now + lifetime, false};
    prune(now);
}

void FamilyCameraUse::release(const std::string& claimant, double now) {
    auto found = claims.find(claimant);
    if (found == claims.end()) return;
    found->second = {std::min(found->second.until, now + releaseGrace), true};
    prune(now);
}

nlohmann::json FamilyCameraUse::encode() const {
    nlohmann::json map = nlohmann::json::object();
    for (const auto& [id, c] : claims) map[id] = {{"until", c.until}, {"released", c.released}};
    return {{"claims", std::move(map)}};
}

std::optional<FamilyCameraUse> FamilyCameraUse::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    FamilyCameraUse value;
    const auto* claims = shared_json::member(json, "claims");
    if (!claims || !claims->is_object()) return value;
    for (const auto& [id, claim] : claims->items()) {
        const auto until = shared_json::numberMember(claim, "until");
        const auto* released = shared_json::member(claim, "released");
        if (!until || !released || !released->is_boolean()) continue;
        value.claims[id] = {*until, released->get<bool>()};
    }
    return value;
}

// --- the camera object ---

std::shared_ptr<FamilyCamera> FamilyCamera::create(Clock now) {
    if (!now) now = [] { return platform::wallTime(); };
    return std::shared_ptr<FamilyCamera>(new FamilyCamera(std::move(now)));
}

FamilyCamera& FamilyCamera::shared() {
    static const std::shared_ptr<FamilyCamera> instance = create();
    return *instance;
}

FamilyCamera::FamilyCamera(Clock now) : claimants(*this, {}), now_(std::move(now)) {}

SharedDocument<FamilyCameraUse>& FamilyCamera::document() {
    if (!document_) {
        document_ = SharedDocument<FamilyCameraUse>::create(std::string(FamilyCameraUse::name), {});
        std::weak_ptr<FamilyCamera> weak = weak_from_this();
        document_->onChange = [weak](const FamilyCameraUse&, const FamilyCameraUse&) {
            if (auto self = weak.lock()) self->recompute();
        };
    }
    return *document_;
}

void FamilyCamera::setRespected(std::set<std::string> respected) {
    respected_ = std::move(respected);
    recompute();
}

void FamilyCamera::claim(const std::string& claimant) {
    ++holders_[claimant];
    const double now = now_();
    document().update([&](FamilyCameraUse& v) { v.claim(claimant, now); });
    if (renewal_) return;
    std::weak_ptr<FamilyCamera> weak = weak_from_this();
    renewal_ = mainTimer(renewalInterval, renewalInterval, 0.5, [weak](platform::Timer& timer) {
        auto self = weak.lock();
        if (!self) {
            timer.invalidate();
            return;
        }
        self->renew();
    });
}

void FamilyCamera::renew() {
    if (holders_.empty()) return;
    const double now = now_();
    document().update([&](FamilyCameraUse& v) {
        for (const auto& [id, count] : holders_) v.claim(id, now);
    });
}

void FamilyCamera::release(const std::string& claimant) {
    auto found = holders_.find(claimant);
    if (found == holders_.end() || found->second <= 0) return;
    if (--found->second != 0) return;
    releaseOne(claimant);
}

void FamilyCamera::releaseOne(const std::string& claimant) {
    holders_.erase(claimant);
    const double now = now_();
    document().update([&](FamilyCameraUse& v) { v.release(claimant, now); });
    if (holders_.empty() && renewal_) {
        renewal_->invalidate();
        renewal_.reset();
    }
}

void FamilyCamera::releaseAll() {
    std::vector<std::string> ids;
    for (const auto& [id, count] : holders_) ids.push_back(id);
    for (const auto& id : ids) releaseOne(id);
}

void FamilyCamera::refresh() {
    recompute();
}

bool FamilyCamera::check() {
    document().reload();
    recompute();
    return !claimants->empty();
}

void FamilyCamera::settleReleased() {
    for (const auto& [id, claim] : document().value().claims)
        if (claim.released) settled_[id] = claim.until;
    recompute();
}

void FamilyCamera::recompute() {
    const double now = now_();
    const auto claims = document().value().claims;
    std::erase_if(settled_, [now](const auto& entry) { return entry.second <= now; });
    std::set<std::string> active;
    std::optional<double> earliest;
    for (const auto& [id, claim] : claims) {
        if (!respected_.contains(id) || claim.until <= now) continue;
        if (!earliest || claim.until < *earliest) earliest = claim.until;
        auto settled = settled_.find(id);
        if (!claim.released || settled == settled_.end() || settled->second != claim.until)
            active.insert(id);
    }
    claimants.setIfChanged(std::move(active));
    if (expiry_) expiry_->invalidate();
    expiry_.reset();
    if (!earliest) return;
    std::weak_ptr<FamilyCamera> weak = weak_from_this();
    expiry_ = mainTimer(*earliest + expiryDelay - now, 0, 0.2, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->recompute();
    });
}

}  // namespace orrinvel
