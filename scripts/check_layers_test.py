#!/usr/bin/env python3
"""Tests of check_layers.py: a small tree shaped like ours, with faults planted in it."""

import os
import subprocess
import sys
import tempfile
import unittest

# Leaves no compiled copy of the check in scripts/.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# The tree as it should be: the floors, the simulated desktop, the app, the engine's test
# world, the scenario player, an executable, a benchmark and test programs that link it.
SOUND_TREE = {
    "src/platform/CMakeLists.txt": """
kesta_library(kesta_platform
    SOURCES
        run_loop.cpp
    DEPS
        Threads::Threads fmt::fmt)
add_library(kesta_testing_main STATIC testing_main.cpp)
target_link_libraries(kesta_testing_main PUBLIC kesta_platform GTest::gtest)
add_subdirectory(sim)
""",
    "src/platform/run_loop.h": '#pragma once\n#include <mutex>\n#include "platform/clock.h"\n',
    "src/platform/sim/CMakeLists.txt": """
# The simulated desktop.
kesta_library(kesta_platform_sim
    SOURCES
        sim_desktop.cpp
    DEPS
        kesta_platform)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo fontconfig)
kesta_library(kesta_platform_sim_png
    SOURCES
        sim_desktop_png.cpp
    DEPS
        kesta_platform_sim PkgConfig::CAIRO)
kesta_tests(kesta_platform_sim_tests THREADED
    SOURCES
        window_server_test.cpp
    DEPS
        kesta_platform_sim)
""",
    "src/platform/sim/sim_desktop.h": '#pragma once\n#include "platform/run_loop.h"\n',
    "src/engine/CMakeLists.txt": """
kesta_library(kesta_engine
    SOURCES
        snap_engine.cpp
    DEPS
        # The parts it owns sit above it.
        kesta_platform)
kesta_tests(kesta_engine_tests THREADED
    SOURCES
        snap_engine_test.cpp
    DEPS
        # The end-to-end tests drive the engine with its real parts.
        kesta_engine_testing)
""",
    "src/engine/snap_engine.h": '#pragma once\n#include "platform/run_loop.h"\n',
    "src/engine/snap_engine.cpp": (
        '#include "engine/snap_engine.h"\n'
        '// Not "app/snap_engine_assembly.h": the app puts the engine together.\n'
        '// #include "app/snap_engine_assembly.h"\n'),
    "src/engine/snap_engine_test.cpp": '#include "testing/snap_engine_test_support.h"\n',
    "src/app/CMakeLists.txt": """
kesta_library(kesta_app
    SOURCES
        snap_engine_assembly.cpp
    DEPS
        kesta_engine)
kesta_library(kesta_program
    SOURCES
        app_delegate.cpp
    DEPS
        kesta_app)
add_executable(kesta_welcome_copy welcome_copy.cpp)
target_link_libraries(kesta_welcome_copy PRIVATE kesta_program kesta_platform_sim)
""",
    "src/scenario/CMakeLists.txt": """
kesta_library(kesta_scenario
    SOURCES
        scenario.cpp
    DEPS
        kesta_program kesta_platform_sim_png)
kesta_tests(kesta_scenario_tests THREADED
    SOURCES
        scenario_test.cpp
    DEPS
        kesta_scenario
    DEFINITIONS
        KESTA_DEMO_TOUR="${PROJECT_SOURCE_DIR}/apps/orrinvel-kesta/demo-tour.txt")
""",
    "src/app/snap_engine_assembly.h": '#pragma once\n#include "engine/snap_engine.h"\n',
    "src/testing/CMakeLists.txt": """
add_library(kesta_engine_testing INTERFACE)
target_link_libraries(kesta_engine_testing INTERFACE kesta_app kesta_platform_sim GTest::gtest)
""",
    "src/testing/snap_engine_test_support.h": (
        '#pragma once\n#include "app/snap_engine_assembly.h"\n'
        '#include "platform/sim/sim_desktop.h"\n'),
    "src/ui/panel/CMakeLists.txt": """
kesta_library(kesta_ui_panel
    SOURCES
        menu_bar_controller.cpp
    DEPS
        kesta_app)
""",
    "src/ui/panel/menu_bar_controller.h": '#pragma once\n#include "app/snap_engine_assembly.h"\n',
    "src/view/render/display_list.h": '#pragma once\n#include "view/render/paint.h"\n',
    "src/view/view.h": '#pragma once\n#include "view/render/display_list.h"\n',
    "src/view/windows/window.h": '#pragma once\n#include "view/view.h"\n',
    "apps/orrinvel-kesta/CMakeLists.txt": """
add_executable(orrinvel-kesta main.cpp)
target_link_libraries(orrinvel-kesta PRIVATE kesta_scenario kesta_platform_sim)
""",
    "bench/CMakeLists.txt": """
add_executable(kesta_bench_engine engine_bench.cpp)
target_link_libraries(kesta_bench_engine PRIVATE kesta_engine kesta_platform_sim benchmark::benchmark)
""",
}


class Tree:
    """The sound tree in a temporary folder, with the case's files written over it."""

    def __init__(self, planted):
        self.folder = tempfile.TemporaryDirectory(prefix="kesta-layers-")
        files = dict(SOUND_TREE)
        for path, change in planted.items():
            files[path] = change(files.get(path, "")) if callable(change) else change
        for path, text in files.items():
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def __enter__(self):
        return self.folder.name

    def __exit__(self, *exc):
        self.folder.cleanup()


def append(text):
    return lambda old: old + text


def replace(old_text, new_text):
    def change(old):
        assert old_text in old, old_text
        return old.replace(old_text, new_text)
    return change


class IncludeRuleTest(unittest.TestCase):
    def test_planted_includes(self):
        cases = [
            ("sound tree", {}, []),
            ("engine header includes the app's assembly",
             {"src/engine/snap_engine.h": append('#include "app/snap_engine_assembly.h"\n')},
             ["src/engine/snap_engine.h:3: includes app/snap_engine_assembly.h from src/app"]),
            ("platform includes the user interface with angle brackets",
             {"src/platform/run_loop.h": append("#include <ui/panel/menu_bar_controller.h>\n")},
             ["src/platform/run_loop.h:4: includes ui/panel/menu_bar_controller.h from src/ui"]),
            ("a folder below a floor is part of it",
             {"src/platform/sim/sim_desktop.h":
                  append('#  include "gestures/controllers/drag_snapper.h"\n')},
             ["src/platform/sim/sim_desktop.h:3: includes gestures/controllers/drag_snapper.h"]),
            ("a keeper reached by a relative path",
             {"src/geometry/snap_geometry.cpp": '#include "../layouts/keepers/todo_keeper.h"\n'},
             ["src/geometry/snap_geometry.cpp:1: includes ../layouts/keepers/todo_keeper.h "
              "from src/layouts/keepers"]),
            ("a test of a lower floor includes the app directly",
             {"src/engine/snap_engine_test.cpp": append('#include "app/snap_engine_assembly.h"\n')},
             ["src/engine/snap_engine_test.cpp:2: includes app/snap_engine_assembly.h"]),
            ("test support of a lower floor includes the engine's test world",
             {"src/engine/engine_test_support.h": '#include "testing/snap_engine_test_support.h"\n'},
             ["src/engine/engine_test_support.h:1: includes testing/snap_engine_test_support.h "
              "from src/testing"]),
            ("the app's own model folder is not the app",
             {"src/app_model/displays.h": '#include "app_model/kesta_preferences.h"\n'
                                          '#include "application/other.h"\n'},
             []),
            ("the renderer includes a view",
             {"src/view/render/display_list.h": append('#include "view/view.h"\n')},
             ["src/view/render/display_list.h:3: includes view/view.h from src/view, "
              "which stands above src/view/render"]),
            ("a view includes a window",
             {"src/view/view.h": append('#include "view/windows/window.h"\n')},
             ["src/view/view.h:3: includes view/windows/window.h from src/view/windows"]),
            ("floors above may include the app",
             {"src/ui/panel/panel_content.cpp": '#include "app/kesta_controller.h"\n'},
             []),
        ]
        for name, planted, expected in cases:
            with self.subTest(name), Tree(planted) as root:
                faults = check_layers.include_faults(root)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, want in zip(faults, expected):
                    self.assertIn(want, fault)


class LinkRuleTest(unittest.TestCase):
    def test_planted_links(self):
        cases = [
            ("sound tree", {}, []),
            ("a library names the simulated desktop in its deps",
             {"src/engine/CMakeLists.txt":
                  replace("        kesta_platform)", "        kesta_platform kesta_platform_sim)")},
             ["src/app: kesta_app links the simulated desktop: kesta_app -> kesta_engine -> "
              "kesta_platform_sim",
              "src/app: kesta_program links the simulated desktop: kesta_program -> kesta_app",
              "src/engine: kesta_engine links the simulated desktop: "
              "kesta_engine -> kesta_platform_sim",
              "kesta_ui_panel links the simulated desktop: kesta_ui_panel -> kesta_app"]),
            ("a library links the desktop's picture by target_link_libraries",
             {"src/ui/panel/CMakeLists.txt":
                  append("target_link_libraries(kesta_ui_panel\n"
                         "    PRIVATE kesta_platform_sim_png)\n")},
             ["kesta_ui_panel -> kesta_platform_sim_png"]),
            ("a library links the engine's test world",
             {"src/ui/panel/CMakeLists.txt": replace("kesta_app)", "kesta_app kesta_engine_testing)")},
             ["kesta_ui_panel -> kesta_engine_testing -> kesta_platform_sim"]),
            ("a plain add_library links it",
             {"src/platform/CMakeLists.txt":
                  replace("PUBLIC kesta_platform GTest::gtest",
                          "PUBLIC kesta_platform kesta_platform_sim GTest::gtest")},
             ["src/platform: kesta_testing_main links the simulated desktop"]),
            ("test programs, executables and benchmarks may link it",
             {"src/engine/CMakeLists.txt":
                  replace("kesta_engine_testing)", "kesta_engine_testing kesta_platform_sim)"),
              "src/app/CMakeLists.txt":
                  append("add_executable(kesta_holder holder.cpp)\n"
                         "target_link_libraries(kesta_holder PRIVATE kesta_platform_sim)\n")},
             []),
            ("a name that only starts like the desktop's is another library",
             {"src/engine/CMakeLists.txt":
                  replace("        kesta_platform)", "        kesta_platform_power)"),
              "src/platform/CMakeLists.txt":
                  append("kesta_library(kesta_platform_power\n    SOURCES\n        power.cpp\n"
                         "    DEPS\n        kesta_platform PkgConfig::SYSTEMD)\n")},
             []),
            ("a link in a comment is no link",
             {"src/engine/CMakeLists.txt":
                  replace("        kesta_platform)", "        kesta_platform # kesta_platform_sim\n)")},
             []),
        ]
        for name, planted, expected in cases:
            with self.subTest(name), Tree(planted) as root:
                faults = check_layers.link_faults(root)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, want in zip(faults, expected):
                    self.assertIn(want, fault)


class CommandTest(unittest.TestCase):
    def run_check(self, root):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")
        return subprocess.run([sys.executable, script, root], capture_output=True, text=True)

    def test_exit_status(self):
        cases = [
            ("sound tree", {}, 0),
            ("upward include",
             {"src/desktop/hot_key_center.h": '#include "ui/controls/key_caps.h"\n'}, 1),
            ("link to the simulated desktop",
             {"src/engine/CMakeLists.txt":
                  replace("        kesta_platform)", "        kesta_platform_sim)")}, 1),
        ]
        for name, planted, status in cases:
            with self.subTest(name), Tree(planted) as root:
                done = self.run_check(root)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertEqual(done.stdout == "", status == 0, done.stdout)


if __name__ == "__main__":
    unittest.main()
