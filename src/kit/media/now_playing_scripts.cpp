#include "kit/media/now_playing_scripts.h"

#include <charconv>
#include <string_view>

namespace orrinvel::NowPlayingScripts {

namespace {

constexpr std::string_view frameworkLoad =
    "$.NSBundle.bundleWithPath('/System/Library/PrivateFrameworks/MediaRemote.framework/').load;\n";

// The reading shared by the stream and the one-shot text.
constexpr std::string_view readingCode =
    R"(const Request = $.NSClassFromString('MRNowPlayingRequest');
function text(v) { if (v === undefined || v === null) return null; const s = ObjC.unwrap(v); return (typeof s === 'string' && s.length > 0) ? s : null; }
function num(v) { if (v === undefined || v === null) return null; const n = ObjC.unwrap(v); return (typeof n === 'number') ? n : null; }
function nowPlaying() {
  try {
    const path = Request.localNowPlayingPlayerPath;
    const item = Request.localNowPlayingItem;
    if (!path || path.isNil() || !item || item.isNil()) return {};
    const client = path.client;
    const info = item.nowPlayingInfo;
    if (!client || client.isNil() || !info || info.isNil()) return {};
    const stampValue = info.objectForKey('kMRMediaRemoteNowPlayingInfoTimestamp');
    const stamp = (stampValue && !stampValue.isNil()) ? stampValue.timeIntervalSince1970 : null;
    const commands = [];
    let skip = null;
    const supported = Request.localSupportedCommands;
    if (supported && !supported.isNil()) {
      for (let i = 0; i < supported.count; i++) {
        const entry = supported.objectAtIndex(i);
        if (!entry.isEnabled) continue;
        commands.push(Number(entry.command));
        const options = entry.options;
        if (skip === null && options && !options.isNil()) {
          const list = ObjC.deepUnwrap(options.objectForKey('kMRMediaRemoteOptionSkipInterval'));
          if (Array.isArray(list) && list.length > 0) skip = list[0];
        }
      }
    }
    return {
      commands: commands,
      skip: skip,
      bundle: text(client.bundleIdentifier),
      parent: text(client.parentApplicationBundleIdentifier),
      app: text(client.displayName),
      title: text(info.objectForKey('kMRMediaRemoteNowPlayingInfoTitle')),
      artist: text(info.objectForKey('kMRMediaRemoteNowPlayingInfoArtist')),
      duration: num(info.objectForKey('kMRMediaRemoteNowPlayingInfoDuration')),
      elapsed: num(info.objectForKey('kMRMediaRemoteNowPlayingInfoElapsedTime')),
      rate: num(info.objectForKey('kMRMediaRemoteNowPlayingInfoPlaybackRate')),
      stamp: (typeof stamp === 'number') ? stamp : null,
      playing: ObjC.unwrap(Request.localIsPlaying) === true
    };
  } catch (e) {
    return {};
  }
}
)";

constexpr std::string_view streamLoop = R"(function run() {
  const out = $.NSFileHandle.fileHandleWithStandardOutput;
  let last = '';
  let lastWrite = 0;
  for (;;) {
    const line = JSON.stringify(nowPlaying());
    const now = Date.now();
    if (line !== last || now - lastWrite > 10000) {
      out.writeData($(line + '\n').dataUsingEncoding($.NSUTF8StringEncoding));
      last = line;
      lastWrite = now;
    }
    $.NSRunLoop.currentRunLoop.runUntilDate($.NSDate.dateWithTimeIntervalSinceNow(1));
  }
})";

constexpr std::string_view runFor =
    "$.NSRunLoop.currentRunLoop.runUntilDate($.NSDate.dateWithTimeIntervalSinceNow(0.4));";

}  // namespace

const std::string& nowPlayingStreamScript() {
    static const std::string text =
        std::string(frameworkLoad) + std::string(readingCode) + std::string(streamLoop);
    return text;
}

const std::string& nowPlayingOnceScript() {
    static const std::string text =
        std::string(frameworkLoad) + std::string(readingCode) + "JSON.stringify(nowPlaying());";
    return text;
}

std::string mediaRemoteCommandScript(std::int64_t command) {
    return std::string(frameworkLoad) +
           "ObjC.bindFunction('MRMediaRemoteSendCommand', ['bool', ['int', 'id']]);\n" +
           "$.MRMediaRemoteSendCommand(" + std::to_string(command) +
           ", $.NSDictionary.dictionary);\n" + std::string(runFor);
}

std::string shortestDecimal(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string mediaRemoteSeekScript(double seconds) {
    return std::string(frameworkLoad) +
           "ObjC.bindFunction('MRMediaRemoteSetElapsedTime', ['void', ['double']]);\n" +
           "$.MRMediaRemoteSetElapsedTime(" + shortestDecimal(seconds) + ");\n" +
           std::string(runFor);
}

}  // namespace orrinvel::NowPlayingScripts
