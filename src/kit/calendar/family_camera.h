#pragma once
// Camera use among the maker's apps: each app that uses the camera claims it under
// a claimant id in the shared "camera-use" document and renews the claim while it
// does; other apps see which respected claimants use the camera now.
//
// Claims are leases: 12 s unless renewed (every 4 s), a given-up claim stays at most
// 3 s more, marked released. A claimant that quits without releasing drops out
// by the watchers' own expiry timer, without any write.
//
// FamilyCameraUse is the document's plain value. FamilyCamera belongs to the main
// thread; its timers run on the main run loop and hold it weakly.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/shared_document.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/run_loop.h"

namespace orrinvel {

struct FamilyCameraUse {
    static constexpr std::string_view name = "camera-use";
    static constexpr double lifetime = 12;
    static constexpr double releaseGrace = 3;

    struct Claim {
        double until = 0;
        bool released = false;
        friend bool operator==(const Claim&, const Claim&) = default;
    };
    std::map<std::string, Claim> claims;

    friend bool operator==(const FamilyCameraUse&, const FamilyCameraUse&) = default;

    void claim(const std::string& claimant, double now);
    void release(const std::string& claimant, double now);
    void prune(double now);

    nlohmann::json encode() const;
    // Claim by claim: a claim without both members of their types is dropped, the
    // others are kept.
    static std::optional<FamilyCameraUse> decode(const nlohmann::json& json);
};

class FamilyCamera : public platform::ObservableObject,
                     public std::enable_shared_from_this<FamilyCamera> {
  public:
    using Clock = std::function<double()>;
    static constexpr double renewalInterval = 4;
    static constexpr double expiryDelay = 0.05;

    static std::shared_ptr<FamilyCamera> create(Clock now = {});
    static FamilyCamera& shared();
    FamilyCamera(const FamilyCamera&) = delete;
    FamilyCamera& operator=(const FamilyCamera&) = delete;

    // The respected claimants that use the camera now.
    platform::Published<std::set<std::string>> claimants;

    const std::set<std::string>& respected() const { return respected_; }
    void setRespected(std::set<std::string> respected);

    void claim(const std::string& claimant);
    void release(const std::string& claimant);
    void releaseAll();
    void renew();
    void refresh();
    // Re-reads the document's file; true when a respected claimant uses the camera.
    bool check();
    // Stops counting the claims that are released now.
    void settleReleased();

    bool isRenewing() const { return renewal_ != nullptr; }
    bool hasExpiryTimer() const { return expiry_ != nullptr; }

  private:
    explicit FamilyCamera(Clock now);
    SharedDocument<FamilyCameraUse>& document();
    void recompute();
    void releaseOne(const std::string& claimant);

    Clock now_;
    std::set<std::string> respected_{"vardel"};
    std::shared_ptr<SharedDocument<FamilyCameraUse>> document_;
    std::map<std::string, int> holders_;
    std::shared_ptr<platform::Timer> renewal_;
    std::shared_ptr<platform::Timer> expiry_;
    std::map<std::string, double> settled_;
};

}  // namespace orrinvel
