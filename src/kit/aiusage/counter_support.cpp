#include "kit/aiusage/counter_support.h"

#include <algorithm>
#include <limits>

namespace orrinvel {

AIUsageCounterBase::AIUsageCounterBase(AIUsageTool tool, const AIUsageFiles& files,
                                       AIUsageCounterOptions options)
    : files_(files),
      options_(std::move(options)),
      tool_(tool),
      queue_(counterQueueLabel(tool), platform::QualityOfService::utility) {}

std::optional<AIUsageFileLook> AIUsageCounterBase::look(const std::string& path, double cutoff) const {
    auto info = files_.info(path);
    if (!info || !info->regular || unixSeconds(info->modified()) < cutoff) return std::nullopt;
    AIUsageFileLook look;
    look.modifiedNs = info->modifiedNs;
    look.size = static_cast<uint64_t>(std::max<int64_t>(info->size, 0));
    // No tool writes a log this large (a sparse file can claim any size): reading it
    // would keep the counter busy for hours.
    if (look.size > kMaxFile) return std::nullopt;
    look.inode = info->inode;
    look.created = files_.creationDate(path);
    return look;
}

platform::Calendar AIUsageCounterBase::calendar() const {
    return options_.calendar ? *options_.calendar : platform::Calendar::current();
}

void AIUsageCounterBase::beginPace() {
    if (options_.paces) {
        pace_ = AIUsagePace::start(options_.clock ? *options_.clock : AIUsagePaceClock::system());
    } else {
        pace_.reset();
    }
}

void AIUsageCounterBase::pace() {
    if (pace_) keepPace(*pace_, options_.clock ? *options_.clock : AIUsagePaceClock::system());
}

AIUsageTokenUse AIUsageCounterBase::result(const std::map<int64_t, int64_t>& minutes, Time now,
                                           const platform::Calendar& calendar) {
    return AIUsageTokenUse::fromMinutes(minutes, AIUsageTokenUse::weekStartFor(now, calendar), calendar);
}

void AIUsageCounterBase::prune(std::map<int64_t, int64_t>& minutes, double cutoff) {
    minutes.erase(minutes.begin(), minutes.lower_bound(static_cast<int64_t>(cutoff / 60)));
}

bool AIUsageLineCarry::append(const char* bytes, size_t count) {
    if (count > limit_ - size_) {
        release();
        return false;
    }
    if (size_ + count > capacity_) {
        size_t grown = std::min(limit_, std::max({size_ + count, capacity_ * 2, size_t{4096}}));
        std::unique_ptr<char[]> next(new char[grown]);
        if (size_ > 0) std::memcpy(next.get(), data_.get(), size_);
        data_ = std::move(next);
        capacity_ = grown;
    }
    std::memcpy(data_.get() + size_, bytes, count);
    size_ += count;
    return true;
}

void AIUsageLineCarry::release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

void AIUsageCounterBase::add(std::map<int64_t, int64_t>& minutes, int64_t minute, int64_t tokens) {
    int64_t& sum = minutes[minute];
    if (__builtin_add_overflow(sum, tokens, &sum)) sum = std::numeric_limits<int64_t>::max();
}

}  // namespace orrinvel
