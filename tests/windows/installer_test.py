"""The Windows packages under Wine: the portable zip holds the program, the README and the
licences; the installer, run silently, installs for this user alone into
%LOCALAPPDATA%\\Programs\\Tovarek with a Start menu entry and an entry in the user's Uninstall key,
and its uninstaller removes all of it and the start at login, keeping the paired phones.

The packages are the build's own, of its tovarek.exe. Run by scripts/test-windows, which gives
the Wine prefix (WINEPREFIX) and the build folder (TOVAREK_WINDOWS_BUILD_DIR)."""
import getpass
import os
import pathlib
import re
import subprocess
import tempfile
import time
import zipfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("TOVAREK_WINDOWS_BUILD_DIR", ROOT / "build-windows"))
VERSION = re.search(r"set\(TOVAREK_VERSION (\S+)\)", (ROOT / "cmake/version.cmake").read_text())[1]
NAME = f"Tovarek-{VERSION}"
LICENCES = {"GLFW", "libqrencode", "Dear ImGui", "libsodium", "Boost", "fast_float", "stb", "MinGW-w64 runtime",
            "GCC runtime", "js-sha256", "TweetNaCl.js"}
CURRENT_VERSION = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion"
TIMEOUT = 60.0


def wine_env():
    # Wine's menu builder off: the Start menu entry must not become a menu entry of the Linux desktop.
    return dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")


def wine(*args):
    """Runs a Wine program to its end: (exit status, what it wrote to stderr). Its output goes to a
    file, never a pipe, which a Wine service it started could hold open after it ended."""
    with tempfile.TemporaryFile() as errors:
        status = subprocess.run(["wine", *args], env=wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=errors, timeout=120).returncode
        errors.seek(0)
        return status, errors.read().decode(errors="replace")


def wait_for(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    pytest.fail(f"never {what}")


@pytest.fixture(scope="module")
def packages():
    setup, portable = BUILD / f"{NAME}-setup.exe", BUILD / f"{NAME}-portable.zip"
    assert setup.exists() and portable.exists(), f"the Windows build made no packages in {BUILD}"
    return setup, portable


@pytest.fixture(scope="module")
def profile():
    """The Wine user's profile folder, as Linux sees it."""
    prefix = pathlib.Path(os.environ["WINEPREFIX"])
    return prefix / "drive_c" / "users" / getpass.getuser()


def current_version_keys(tmp_path):
    """HKCU's CurrentVersion key as `reg export` writes it (the Run, StartupApproved and Uninstall
    keys are below it), in one Wine start."""
    exported = tmp_path / "current.reg"
    exported.unlink(missing_ok=True)
    status, errors = wine("reg", "export", CURRENT_VERSION, "Z:" + str(exported).replace("/", "\\"), "/y")
    assert status == 0, errors
    return exported.read_bytes().decode("utf-16")


def key_values(exported, key):
    """The values of key (below CurrentVersion) in an export: {name: data as written}, or None."""
    match = re.search(r"^\[" + re.escape(CURRENT_VERSION + "\\" + key) + r"\]\r?\n((?:.+\r?\n)*)", exported, re.M)
    if not match:
        return None
    return dict(re.match(r'"([^"]*)"=(.*)', line).groups() for line in match[1].splitlines() if line.startswith('"'))


def reg_sz(text):
    """A string value as `reg export` writes it."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def test_the_zip_holds_the_program_the_readme_and_the_licences(packages):
    _, portable = packages
    with zipfile.ZipFile(portable) as archive:
        names = set(archive.namelist())
        assert {f"{NAME}/tovarek.exe", f"{NAME}/README.txt"} <= names
        assert {n[len(f"{NAME}/licences/"):-4] for n in names if n.startswith(f"{NAME}/licences/") and
                n.endswith(".txt")} == LICENCES
        assert all(n.startswith(f"{NAME}/") for n in names)
        assert archive.read(f"{NAME}/tovarek.exe")[:2] == b"MZ"
        readme = archive.read(f"{NAME}/README.txt").decode()
        assert VERSION in readme and "private" in readme.lower() and "@VERSION@" not in readme


def test_silent_install_for_this_user_and_an_uninstall_that_removes_it(packages, profile, tmp_path):
    setup, portable = packages
    folder = profile / "AppData" / "Local" / "Programs" / "Tovarek"
    entry = profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Tovarek.lnk"
    phones = profile / "AppData" / "Roaming" / "Tovarek" / "phones"

    status, errors = wine(str(setup), "/S")
    assert status == 0, errors
    with zipfile.ZipFile(portable) as archive:
        assert (folder / "tovarek.exe").read_bytes() == archive.read(f"{NAME}/tovarek.exe")
    assert (folder / "README.txt").exists() and (folder / "uninstall.exe").exists()
    assert {p.stem for p in (folder / "licences").iterdir()} == LICENCES
    assert entry.exists()
    windows_folder = "C:\\users\\" + getpass.getuser() + "\\AppData\\Local\\Programs\\Tovarek"
    uninstall = key_values(current_version_keys(tmp_path), r"Uninstall\Tovarek")
    assert uninstall["DisplayVersion"] == reg_sz(VERSION)
    assert uninstall["InstallLocation"] == reg_sz(windows_folder)
    assert uninstall["UninstallString"] == reg_sz(f'"{windows_folder}\\uninstall.exe"')

    # The agent's start at login, as it writes it, and a paired phone that must outlive the uninstall.
    for key, kind, data in [("Run", "REG_SZ", f'"{windows_folder}\\tovarek.exe"'),
                            (r"Explorer\StartupApproved\Run", "REG_BINARY", "020000000000000000000000")]:
        status, errors = wine("reg", "add", f"{CURRENT_VERSION}\\{key}", "/v", "Tovarek", "/t", kind, "/d", data, "/f")
        assert status == 0, errors
    assert "Tovarek" in key_values(current_version_keys(tmp_path), "Run")
    # The agent's own when its test ran in this prefix before.
    phones.parent.mkdir(parents=True, exist_ok=True)
    if not phones.exists():
        phones.write_text("{}")
    kept = phones.read_bytes()

    # The uninstaller copies itself away and returns at once; the removal follows, the folder last.
    status, errors = wine(str(folder / "uninstall.exe"), "/S")
    assert status == 0, errors
    wait_for(lambda: not folder.exists(), "was the install folder removed")
    assert not entry.exists()
    exported = current_version_keys(tmp_path)
    assert key_values(exported, r"Uninstall\Tovarek") is None
    assert "Tovarek" not in (key_values(exported, "Run") or {})
    assert "Tovarek" not in (key_values(exported, r"Explorer\StartupApproved\Run") or {})
    assert phones.read_bytes() == kept
