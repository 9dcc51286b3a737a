#pragma once
// One long-running child whose standard output is a stream of lines: the media bridge
// or the scripting fallback.
//
// Output is read on a background run loop (the watcher's), cut by a LineReader and
// handed, one batch per read, to `onLines` on the main queue. The end of the child comes
// from its process descriptor: the watcher first reads what output is left, reaps the
// child and posts `onEnd` with its status to the main queue, after every batch. The
// bridge's input is a non-blocking pipe: a write that does not fit fails at once, and a
// write to a child that is gone fails without raising SIGPIPE.
//
// Threads: launch, write and stop on the main thread; the handlers run there too.
// stop() ends the child off the main thread (input closed, SIGTERM, SIGKILL 2 s later)
// and reaps it; neither handler is called for it afterwards.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/media/bridge_protocol.h"
#include "platform/dispatch.h"
#include "platform/process.h"

namespace orrinvel {

class MediaStream : public std::enable_shared_from_this<MediaStream> {
  public:
    using LinesHandler = std::function<void(std::vector<std::string>)>;
    using EndHandler = std::function<void(platform::ExitStatus)>;

    struct Launch {
        std::string executable;
        std::vector<std::string> arguments;  // argv[0] included
        bool withInput = false;              // a pipe for the child's standard input
        std::size_t lineLimit = LineReader::defaultLineLimit;
    };

    // Starts the child; the handlers run on the main queue. `watcher` is the background
    // queue whose run loop reads the output.
    static platform::Expected<std::shared_ptr<MediaStream>, platform::SpawnError> launch(
        const Launch& launch, platform::SerialQueue& watcher, LinesHandler onLines,
        EndHandler onEnd);

    ~MediaStream();
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    pid_t pid() const { return pid_; }
    bool hasInput() const { return static_cast<bool>(input_); }
    // Writes the bytes whole; false without input, when the pipe is full or the reader gone.
    bool write(const std::string& bytes);
    void closeInput() { input_.reset(); }
    // Ends the child for good (see above).
    void stop();

  private:
    MediaStream() = default;
    struct Watch;

    pid_t pid_ = -1;
    platform::UniqueFd input_;
    std::shared_ptr<Watch> watch_;
};

}  // namespace orrinvel
