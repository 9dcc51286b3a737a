#include "engine/frame_write.h"

namespace kesta {

namespace {

template <class T>
void optional(std::ostream& os, const char* name, const std::optional<T>& value) {
    if (value) os << " " << name << " " << *value;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const FinalFit& f) {
    return os << "FinalFit(" << f.bounds << ", gap " << f.gap << ", main height " << f.mainHeight
              << ")";
}

std::ostream& operator<<(std::ostream& os, const PendingWrite& w) {
    os << "PendingWrite(";
    optional(os, "position", w.position);
    optional(os, "size", w.size);
    optional(os, "final", w.final);
    optional(os, "before", w.before);
    optional(os, "fit", w.fit);
    if (w.frameInterval > 0) os << " frame " << w.frameTime << " every " << w.frameInterval << " s";
    if (w.waitsForFrame) os << " waits for frame";
    return os << (w.animating ? " animating" : "") << " )";
}

std::ostream& operator<<(std::ostream& os, const WriteReport& r) {
    os << "WriteReport(window " << r.windowID << " of " << r.pid << ", asked " << r.asked;
    optional(os, "got", r.got);
    optional(os, "fitted", r.fitted);
    return os << ", error " << r.error << (r.refetched ? ", refetched" : "") << ", " << r.duration
              << " s)";
}

std::ostream& operator<<(std::ostream& os, const WriteStats& s) {
    return os << "WriteStats(positions " << s.positionWrites << ", sizes " << s.sizeWrites
              << ", finals " << s.finalWrites << ", fits " << s.fits << ", batches " << s.batches
              << ", dropped " << s.dropped << ", total " << s.totalTime << " s, longest "
              << s.maxBatch << " s, refetches " << s.refetches << ", reads " << s.reads
              << ", last read " << s.lastReadDuration << " s, unanswered " << s.unanswered << ")";
}

}  // namespace kesta
