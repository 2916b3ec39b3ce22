#!/usr/bin/env python3
"""morvane.exe under wine, seen from Linux: started headless it keeps its
settings and statistics under the prefix's %APPDATA%, serves its loopback
bridge (get_state answers), answers the browser's native-messaging host as
connected while it runs and as not running once it ended, and ends on the
console's Ctrl-C (wine turns SIGINT into it) with its bridge address withdrawn.

    program_under_wine.py WINE_RUN MORVANE_EXE
"""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

SLOWDOWN = int(os.environ.get("MORVANE_TEST_SLOWDOWN", "1") or "1")


def wait_until(what, check, seconds=60):
    end = time.monotonic() + seconds * SLOWDOWN
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"FAILED: {what} did not happen within {seconds * SLOWDOWN} s")


def expect(condition, text):
    if not condition:
        sys.exit(f"FAILED: {text}")


def windows_path(unix_path):  # wine's drive Z: is the Unix root
    return "Z:" + unix_path.replace("/", "\\")


def host_ping(wine_run, exe, env):
    body = json.dumps({"type": "ping"}).encode()
    out = subprocess.run([wine_run, exe, "--native-messaging-host"], input=struct.pack("<I", len(body)) + body,
                         capture_output=True, env=env, timeout=60 * SLOWDOWN).stdout
    expect(len(out) >= 4, f"the host answered no frame: {out!r}")
    (length,) = struct.unpack("<I", out[:4])
    return json.loads(out[4:4 + length])


def invoke(bridge, cmd, args):
    request = urllib.request.Request(bridge["url"] + "/invoke", data=json.dumps({"cmd": cmd, "args": args}).encode(),
                                     headers={"Content-Type": "application/json", "X-Morvane-Token": bridge["token"]})
    with urllib.request.urlopen(request, timeout=30 * SLOWDOWN) as answer:
        return json.loads(answer.read())


def main():
    wine_run, exe = sys.argv[1], sys.argv[2]
    prefix = os.environ.get("WINEPREFIX") or os.path.join(os.path.dirname(os.path.abspath(exe)), "wine-prefix")
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run([wine_run, "--prepare"], env=env, check=True)
    # wine gives its programs the prefix's own user folders, whatever the Unix environment says.
    user = os.environ.get("USER") or "root"
    data = os.path.join(prefix, "drive_c", "users", user, "AppData", "Roaming", "tarvik_tools", "morvane")
    shutil.rmtree(data, ignore_errors=True)
    world = tempfile.mkdtemp(prefix="morvane-wine-")
    env["MORVANE_PLATFORM_DIR"] = windows_path(world)
    try:
        expect(host_ping(wine_run, exe, env).get("status") == "app_not_running",
               "the host reached a program before one was started")
        program = subprocess.Popen([wine_run, exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        bridge_file = os.path.join(world, "bridge.json")
        wait_until("bridge.json", lambda: os.path.exists(bridge_file) and os.path.getsize(bridge_file) > 0)
        bridge = json.load(open(bridge_file))
        expect(bridge["url"].startswith("http://127.0.0.1:"), f"bridge address {bridge['url']}")
        state = invoke(bridge, "get_state", {})
        expect("ok" in state and state["ok"]["version"] == "2.1.2", f"get_state answered {state}")
        for name in ("settings.json", "stats.sqlite", "ozon-native-host.json"):
            expect(os.path.isfile(os.path.join(data, name)), f"{name} is not in %APPDATA%\\tarvik_tools\\morvane")
        settings = json.load(open(os.path.join(data, "settings.json"), encoding="utf-8"))
        expect(settings.get("v2_defaults") is True, f"settings.json holds {settings}")
        reply = wait_until("a connected host", lambda: (r := host_ping(wine_run, exe, env)).get("status") == "connected" and r)
        expect(reply.get("ok") is True, f"the host answered {reply}")
        program.send_signal(signal.SIGINT)
        code = program.wait(timeout=60 * SLOWDOWN)
        expect(code == 0, f"the program ended with {code}: {program.stderr.read().decode(errors='replace')}")
        expect(not os.path.exists(bridge_file), "bridge.json outlived the program")
        expect(host_ping(wine_run, exe, env).get("status") == "app_not_running", "the host still reaches a program")
    finally:
        shutil.rmtree(world, ignore_errors=True)
    print("morvane.exe under wine: headless, bridge, settings, host relay and Ctrl-C end as expected")


main()
