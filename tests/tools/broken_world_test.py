#!/usr/bin/env python3
"""The tools of tools/ against a world file left half-written or broken: each
says so in one line on its error output naming the file, exits with a code
other than 0 and never aborts, and leaves the file as it was.

    broken_world_test.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"
HALF_JSON = '{"printers": [{"name": "Lab'

# name, tool and arguments, files of the world (path under the platform
# folder: content), a piece of the one error line
CASES = [
    ("spooler_list_half_written", ["spooler", "list"], {"spooler/printers.json": HALF_JSON},
     "printers.json: not JSON (half-written?)"),
    ("spooler_add_half_written", ["spooler", "add", "Label"], {"spooler/printers.json": HALF_JSON},
     "printers.json: not JSON (half-written?)"),
    ("spooler_list_printers_not_a_list", ["spooler", "list"], {"spooler/printers.json": '{"printers": 5}'},
     'printers.json: "printers" is not a list'),
    ("spooler_add_not_an_object", ["spooler", "add", "Label"], {"spooler/printers.json": "[1]"},
     "printers.json: not a JSON object"),
    ("spooler_jobs_still_being_written", ["spooler", "jobs"], {"spooler/jobs/1/job.4242-1.tmp": '{"status": "pri'},
     "job 1: "),
    ("spooler_jobs_half_written", ["spooler", "jobs"], {"spooler/jobs/1/job.json": '{"status": "pri'},
     "job.json: not JSON (half-written?)"),
    ("spooler_jobs_not_an_object", ["spooler", "jobs"], {"spooler/jobs/1/job.json": '"done"'},
     "job.json: not a JSON object"),
    ("registry_show_half_written", ["registry", "show"], {"registry.json": '{"keys": {"Soft'},
     "registry.json: not JSON (half-written?)"),
    ("registry_set_half_written", ["registry", "set", "Software\\X", "n", "v"], {"registry.json": '{"keys": {"Soft'},
     "registry.json: not JSON (half-written?)"),
    ("registry_deny_faults_not_an_object", ["registry", "deny", "Software\\X"], {"registry.json": '{"faults": 5}'},
     'registry.json: "faults" is not an object'),
    ("ble_list_half_written", ["ble_devices", "list"], {"ble/devices.json": '{"devices": [{"addr'},
     "devices.json: not valid JSON"),
    ("ble_add_half_written", ["ble_devices", "add", "AA:BB"], {"ble/devices.json": '{"devices": [{"addr'},
     "devices.json: not valid JSON"),
    ("ble_printed_half_written", ["ble_devices", "printed"], {"ble/printed/label-0001.json": '{"addr'},
     "label 1: "),
    ("ble_show_broken_picture", ["ble_devices", "show", "1"],
     {"ble/printed/label-0001.json": '{"address": "AA"}', "ble/printed/label-0001.png": "not a picture"},
     "label-0001.png: "),
    ("bridge_half_written", ["bridge", "invoke", "get_state"], {"bridge.json": '{"url": "http://127.0'},
     "bridge.json: not a bridge address"),
    ("wb_fixture_half_written_database", ["wb_fixture", "accept", "{world}/wb.sqlite", "2040000000017", "57"],
     {"wb.sqlite": "SQLite format 3\0" + "x" * 100}, "wb_fixture: "),
]


class BrokenWorld(unittest.TestCase):
    def run_tool(self, world, args):
        env = dict(os.environ, MORVANE_PLATFORM_DIR=world)
        args = [a.replace("{world}", world) for a in args]
        return subprocess.run([os.path.join(BUILD, args[0]), *args[1:]], env=env, capture_output=True, text=True,
                              timeout=60)

    def test_each_tool_names_the_broken_file_in_one_line(self):
        for name, args, files, line in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as world:
                for path, content in files.items():
                    os.makedirs(os.path.dirname(os.path.join(world, path)), exist_ok=True)
                    with open(os.path.join(world, path), "w", encoding="utf-8") as f:
                        f.write(content)
                done = self.run_tool(world, args)
                self.assertGreater(done.returncode, 0, done.stderr)  # an abort is negative (a signal)
                self.assertNotEqual(done.returncode, 134, done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(line, lines[0])
                for path, content in files.items():
                    with open(os.path.join(world, path), encoding="utf-8") as f:
                        self.assertEqual(f.read(), content, f"{path} was changed")

    def test_the_readable_jobs_are_listed_beside_a_broken_one(self):
        with tempfile.TemporaryDirectory() as world:
            jobs = os.path.join(world, "spooler", "jobs")
            os.makedirs(os.path.join(jobs, "1"))
            os.makedirs(os.path.join(jobs, "2"))
            with open(os.path.join(jobs, "1", "job.json"), "w") as f:
                # Members of another type than the simulation writes: shown as unknown.
                f.write('{"status": 5, "printer": "Label", "pages": "two"}')
            done = self.run_tool(world, ["spooler", "jobs"])
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertEqual(done.stdout, "1\t?\tLabel\t{}\n")
            self.assertIn("job 2: ", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
