#!/usr/bin/env python3
# Prints the speed figures found in a folder of benchmark JSON results as one table.
# A figure is a counter of one benchmark; the goal is either a ratio to the baseline the
# benchmark measures beside it, or an absolute bound.
import json
import pathlib
import sys

# figure, bench binary, benchmark name, counter, goal, kind ("ratio" or an absolute unit)
FIGURES = [
    ("run loop perform vs mutex+cv+deque", "kesta_platform_bench", "BM_Perform/200000/real_time",
     "ratio_to_plain", 1.2, "ratio"),
    ("run loop performThenWakeUp vs mutex+cv+deque", "kesta_platform_bench",
     "BM_PerformThenWakeUp/200000/real_time", "ratio_to_plain", 1.2, "ratio"),
    # The press itself (read, calculate, write): a glide adds its display-link ticks.
    ("engine main-thread work per press, real clock", "kesta_snap_engine_bench",
     "BM_PressWrittenAtOnceRealClock/iterations:300", "engine_net_cpu_median_us", 30, "us"),
    # Beside it, in the same run: two plain round trips to a thread after the same idle gap.
    ("  of it, two plain thread round trips (floor)", "kesta_snap_engine_bench",
     "BM_PressWrittenAtOnceRealClock/iterations:300", "round_trips_floor_cpu_us", None, "us"),
    ("first window write after a press, 120 Hz (max)", "kesta_snap_engine_bench",
     "BM_PressGlidedRealClock/iterations:30", "first_frame_max_ms", 8.3, "ms"),
    ("X11 first window write after a press, 60 Hz (max)", "kesta_x11_bench",
     "BM_X11PressAgainstSimulated/30/iterations:1", "x11_first_write_max_ms", 16.7, "ms"),
    ("X11 main-thread work per press vs simulated", "kesta_x11_bench",
     "BM_X11PressAgainstSimulated/30/iterations:1", "ratio_to_simulated", 1.5, "ratio"),
    ("X11 panel hover change to its frame on the server (median)", "kesta_x11_face_bench",
     "BM_X11PanelHoverToFrame/iterations:30", "hover_frame_median_ms", 4, "ms"),
    ("X11 panel opened to its first frame on the server (max)", "kesta_x11_face_bench",
     "BM_X11PanelOpenToFirstFrame/iterations:20", "open_first_frame_max_ms", 50, "ms"),
    ("snap calculator per action", "kesta_geometry_bench", "BM_EveryAction/screens:3/history:1",
     "per_calculation", 60e-9, "s"),
    ("shared-document update, 10 MB, vs parse+dump", "kesta_shared_document_bench",
     "BM_LargeUpdateAgainstPlainJSON/10485760/min_time:2.000/real_time", "ratio_to_plain", 1.5, "ratio"),
    ("start to the settled program, demo set-up", "kesta_start_bench",
     "BM_StartToSettledProgram/iterations:10", "start_ms", 50, "ms"),
    ("an unchanged frame past its list build, vs the build", "kesta_view_bench",
     "BM_UnchangedFrameAgainstListBuild", "past_build_ratio", 0.5, "ratio"),
    ("panel hover change", "kesta_panel_bench", "BM_PanelHoverChange", "real_time", 2, "ms"),
    ("welcome refit frame", "kesta_welcome_bench", "BM_WelcomeWindowRefitFrame", "real_time", 4000, "us"),
    ("AI transcript count, 200 MB warm, vs cat", "kesta_aiusage_bench",
     "BM_CountAgainstPlainRead/min_time:3.000/real_time", "ratio_to_plain", 2.0, "ratio"),
]


def load(folder):
    runs = {}
    for path in pathlib.Path(folder).glob("*.json"):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            runs[(path.stem, b.get("name"))] = b
    return runs


def main():
    runs = load(sys.argv[1])
    rows = []
    for figure, binary, name, counter, goal, kind in FIGURES:
        b = runs.get((binary, name))
        if not b or counter not in b:
            continue
        value = b[counter]
        if goal is None:  # shown beside the figure above it, with no goal of its own
            rows.append((figure, "", f"{value:.1f} {kind}", ""))
        elif kind == "ratio":
            rows.append((figure, f"<= {goal:g}x", f"{value:.2f}x", f"{value:.2f}"))
        elif kind == "s":
            rows.append((figure, f"<= {goal * 1e9:g} ns", f"{value * 1e9:.1f} ns", f"{value / goal:.2f}"))
        else:
            rows.append((figure, f"<= {goal:g} {kind}", f"{value:.1f} {kind}", f"{value / goal:.2f}"))
    if not rows:
        return
    header = ("figure", "goal", "measured", "ratio")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(4)]
    print()
    for r in [header] + rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


main()
