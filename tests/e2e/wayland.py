"""Headless Wayland compositors for the end-to-end tests, and the recording Wayland window.

sway (wlroots: virtual pointer and keyboard) and weston (neither) refuse to run as root, so
each runs as nobody with a private runtime directory that root's clients can still reach.
sway's Xwayland lets in only its own user until the configuration's xhost lets root in too.
mutter (GNOME's compositor: a remote desktop interface on the session bus) runs the same way,
with a private session bus of its own that lets root's agent in."""
import json
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from conftest import BUILD_DIR, stop_process, wait_for

NOBODY = 65534
WAYLAND_RECORDER = BUILD_DIR / "tests" / "wayland_recorder"
MODIFIER_KEYSYMS = {"Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R"}

SWAY_CONFIG = """\
output HEADLESS-1 resolution 1280x720
xwayland enable
default_border none
default_floating_border none
focus_follows_mouse no
exec sh -c 'xhost +si:localuser:root >/dev/null; echo "$DISPLAY" > "$XDG_RUNTIME_DIR/x-display.tmp" && mv "$XDG_RUNTIME_DIR/x-display.tmp" "$XDG_RUNTIME_DIR/x-display"'
"""


# A session bus for one test session: nobody's mutter and root's agent may both connect.
BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  {services}
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    """A private dbus-daemon as nobody; services_dir: .service files it may start on demand."""

    def __init__(self, runtime, services_dir=None):
        self.socket = Path(runtime) / "bus"
        config = Path(runtime) / "bus.conf"
        services = f"<servicedir>{services_dir}</servicedir>" if services_dir else ""
        config.write_text(BUS_CONFIG.format(socket=self.socket, services=services))
        os.chown(config, NOBODY, NOBODY)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(runtime),
               "XDG_RUNTIME_DIR": str(runtime), "LANG": "C.UTF-8"}
        self.process = subprocess.Popen(
            ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
             "dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        wait_for(lambda: self.process.poll() is not None or self.socket.is_socket(), 10, what="the session bus")
        assert self.process.poll() is None, "dbus-daemon exited"

    @property
    def address(self):
        return f"unix:path={self.socket}"

    def stop(self):
        stop_process(self.process)


def require(*programs):
    for program in programs:
        if shutil.which(program) is None:
            pytest.skip(f"{program} is not installed")
    if shutil.which("setpriv") is None:
        pytest.skip("setpriv is not installed")
    if os.geteuid() != 0:
        pytest.skip("the compositor is started as nobody, which needs root")


class Compositor:
    """A headless compositor as nobody; stopped by its pid."""

    def __init__(self, kind):
        self.kind = kind
        self.runtime = Path(tempfile.mkdtemp(prefix=f"tovarek-{kind}-"))
        os.chown(self.runtime, NOBODY, NOBODY)
        self.runtime.chmod(0o700)
        self.log_path = Path(tempfile.mkstemp(prefix=f"tovarek-{kind}-", suffix=".log")[1])
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.runtime),
               "XDG_RUNTIME_DIR": str(self.runtime), "LANG": "C.UTF-8"}
        self.bus = None
        if kind == "mutter":
            self.bus = SessionBus(self.runtime)
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
            command = ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x720",
                       "--wayland-display", "wayland-1"]
        elif kind == "sway":
            config = self.runtime / "config"
            config.write_text(SWAY_CONFIG)
            os.chown(config, NOBODY, NOBODY)
            env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})
            command = ["sway", "-c", str(config)]
        else:
            command = ["weston", "--backend=headless-backend.so", "--socket=wayland-1", "--idle-time=0"]
        self._command, self._env = command, env
        self._launch()
        try:
            self.socket = wait_for(self._socket, 20, what=f"{kind}'s socket")
            self.x_display = None
            if kind == "sway":
                marker = self.runtime / "x-display"
                wait_for(lambda: self.process.poll() is not None or marker.exists(), 20, what="sway's Xwayland")
                self.x_display = marker.read_text().strip() or None
        except AssertionError:
            self.stop()
            raise

    def _launch(self):
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *self._command],
                env=self._env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def restart(self):
        """Stops the compositor and starts it again on the same socket name and session bus, as a
        desktop does when its compositor crashed."""
        stop_process(self.process, timeout=10)
        for path in self.runtime.glob("wayland-*"):
            path.unlink(missing_ok=True)
        self._launch()
        self.socket = wait_for(self._socket, 20, what=f"{self.kind}'s socket again")

    def _socket(self):
        assert self.process.poll() is None, f"{self.kind} exited: {self.log()}"
        for path in self.runtime.glob("wayland-*"):
            if not path.name.endswith(".lock") and path.is_socket():
                return path.name
        return None

    def log(self):
        return self.log_path.read_text(errors="replace")[-2000:]

    def env(self):
        env = {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": str(self.runtime)}
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        return env

    def stop(self):
        stop_process(self.process, timeout=10)
        if self.bus:
            self.bus.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)
        self.log_path.unlink(missing_ok=True)


class WaylandRecorder:
    """wayland_recorder in the compositor, its events in a file: one JSON object per line."""

    def __init__(self, compositor):
        if not WAYLAND_RECORDER.exists():
            pytest.skip("wayland_recorder is not built")
        self.out = tempfile.NamedTemporaryFile(prefix="tovarek-wl-events-", suffix=".jsonl", delete=False)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", **compositor.env()}
        self.process = subprocess.Popen([str(WAYLAND_RECORDER)], env=env, stdout=self.out,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        wait_for(lambda: self.process.poll() is not None or "ready" in self._lines(), 20,
                 what="the Wayland recorder to hold the focus")
        assert self.process.poll() is None, "wayland_recorder exited"

    def _lines(self):
        return Path(self.out.name).read_text(encoding="utf-8").splitlines()

    def events(self, kind=None):
        found = [json.loads(line) for line in self._lines() if line.startswith("{")]
        return [e for e in found if kind is None or e["ev"] == kind]

    def keys(self):
        """Presses of keys other than the modifiers."""
        return [e for e in self.events("key") if e["keysym"] not in MODIFIER_KEYSYMS]

    def text(self):
        return "".join(e["text"] for e in self.events("key"))

    def positions(self):
        return [(e["x"], e["y"]) for e in self.events() if e["ev"] in ("enter", "motion")]

    def stop(self):
        stop_process(self.process)
        self.out.close()
        os.unlink(self.out.name)


def quiet_for(predicate_value, seconds=0.5, timeout=15):
    """Waits until predicate_value() has not changed for seconds; returns that value."""
    deadline = time.monotonic() + timeout
    last, since = predicate_value(), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        value = predicate_value()
        if value != last:
            last, since = value, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return value
    raise AssertionError("the events never came to rest")
