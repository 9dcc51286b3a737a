#pragma once
// The fake codex executable of the AI-usage tests.

namespace orrinvel::testing {

// A stand-in for the codex executable, speaking the app server's side of the
// conversation. Its mode file picks the behaviour; it logs each line it receives,
// its pid, working folder and PATH beside itself.
inline constexpr const char* kFakeCodex = R"SH(#!/bin/bash
here="$(dirname "$0")"
mode="$(cat "$here/mode" 2>/dev/null || echo normal)"
echo $$ > "$here/pid"
{ echo "argument $1"; echo "cwd $(pwd)"; echo "PATH=$PATH"; } > "$here/seen"
[ "$mode" = exit ] && exit 0
IFS= read -r line || exit 0; echo "$line" >> "$here/received"
[ "$mode" = silent ] && { cat > /dev/null; exit 0; }
if [ "$mode" = notify ]; then
  echo '{"method":"codex/event","params":{}}'
  echo 'not json at all'
  echo '{"id":"1","result":{}}'
  echo '{"id":1e999,"result":{}}'
  echo '{"id":1.5,"result":{}}'
  if IFS= read -r -t 0.3 early; then echo "EARLY $early" >> "$here/received"; fi
fi
[ "$mode" = huge ] && { head -c 2000000 /dev/zero | tr '\0' x; echo; }
echo '{"id":1,"result":{"userAgent":"fake"}}'
IFS= read -r line; echo "$line" >> "$here/received"
IFS= read -r line; echo "$line" >> "$here/received"
if [ "$mode" = error ]; then echo '{"id":2,"error":{"code":-32600}}'; cat > /dev/null; exit 0; fi
echo "{\"id\":2,\"result\":{\"rateLimits\":{\"planType\":\"ProLite\",\"primary\":{\"usedPercent\":0,\"windowDurationMins\":300,\"resetsAt\":$(cat "$here/reset")},\"secondary\":{\"usedPercent\":\"12.5\",\"windowDurationMins\":10080},\"credits\":{\"hasCredits\":true,\"unlimited\":false,\"balance\":\"12.50\"}}}}"
cat > /dev/null
)SH";

}  // namespace orrinvel::testing
