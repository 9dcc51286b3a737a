#pragma once
// The JavaScript texts the scripting host runs for the system's current player: the
// fallback stream, its one-shot read, and the media-remote command and seek calls.

#include <cstdint>
#include <string>

namespace orrinvel::NowPlayingScripts {

// Writes the current player's state as one JSON line on every change, and again once
// more than 10 s have passed; polls once a second.
const std::string& nowPlayingStreamScript();
// The same reading once; the host prints the JSON object.
const std::string& nowPlayingOnceScript();
// Sends media command `command` to the system's current player.
std::string mediaRemoteCommandScript(std::int64_t command);
// Moves the system's current player to `seconds` (shortest round-trip decimal, "42.0").
std::string mediaRemoteSeekScript(double seconds);
// The shortest decimal text that reads back as `value`, with ".0" for whole numbers.
std::string shortestDecimal(double value);

}  // namespace orrinvel::NowPlayingScripts
