#!/usr/bin/env python3
"""The Windows installer under Wine, as a player without administrator rights runs it.

In a fresh Wine prefix (its Windows home folders inside a scratch folder), the installer runs
silently (/S) and must put the program into the user's own program folder with the list of the
files it put there, the example base and list into Documents\\Tarnbook, the Start-menu shortcut
starting in that folder, and an uninstall entry for the user. Then:

- the player edits the base and keeps files of their own in the program folder, beside files an
  older version's list names: a second install keeps the base and the player's files and
  removes exactly the files of that list, also from an install made before there was a list;
- an install that cannot write one of its files fails (not 0) and leaves the installed version
  as it was, as does one that would overwrite a file of the player's;
- an upgrade interrupted halfway (simulated: the folder it leaves behind) can be run again
  and ends with the whole program, which starts, and the player's files;
- while Tarnbook runs from the program folder, an install and an uninstall stop (exit code 2)
  with nothing changed and the uninstall entry kept; a folder that holds other files is refused;
- the uninstaller removes the program, the shortcut and the entry, and leaves the player's files
  (in Documents\\Tarnbook and in the program folder); a new install goes into that folder.

The running program is the installed tarnbook.exe on Qt's offscreen platform plugin, taken
from the Qt for MinGW named by TARNBOOK_QT_MINGW (set by CTest).

Usage: windows_installer.py SETUP.exe

Exit status 0 when every check passes, 1 on a failure, 77 (reported by CTest as skipped) where
the installer, Wine or the Qt for MinGW is missing; the reason on one line.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnbook"
PROGRAM_FILES = ["tarnbook.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
                 "Qt6Network.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
                 "libwinpthread-1.dll", "platforms/qwindows.dll",
                 "styles/qmodernwindowsstyle.dll", "translations/qtbase_ru.qm", "README.txt",
                 "uninstall.exe"]
LIST = "installed-files.txt"
# What an older version shipped and this one does not, as its list names them: an upgrade must
# take them away.
OLDER_VERSION_FILES = ["styles/qwindowsvistastyle.dll", "Qt6Retired.dll"]
# The player's own files in the program folder, some beside the program's in its subfolders and
# one named like a library that no list names: no install or uninstall may touch them.
PLAYER_FILES = {"settings.ini": b"staff.hjt\r\n",
                "Мой список.txt": "Кольцо силы\r\n".encode("cp1251"),
                "saved/list1.txt": b"the first list\r\n",
                "translations/notes.txt": b"the player's notes\r\n",
                "Qt6Svg.dll": b"MZ not the program's"}
ABORTED = 2


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=60):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(0.2)


class Wine:
    def __init__(self, scratch):
        home = os.path.join(scratch, "home")
        os.mkdir(home)
        self.prefix = os.path.join(scratch, "prefix")
        self.env = {name: value for name, value in os.environ.items()
                    if not name.startswith(("QT_", "WINE", "DISPLAY", "WAYLAND"))}
        # Wine links the Windows Documents folder to the Unix home: keep it in the scratch.
        self.env.update({"HOME": home, "WINEPREFIX": self.prefix, "WINEARCH": "win64",
                         "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "winemenubuilder.exe=d"})

    def run(self, *args, timeout=180):
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        return result

    def user_folder(self, *parts):
        found = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", *parts))
        found = [path for path in found if "/Public/" not in path]
        return found[0] if found else None

    def has_uninstall_entry(self):
        return self.run("wine", "reg", "query", UNINSTALL_KEY, timeout=60).returncode == 0

    def start_program(self, program, qt_mingw, folder):
        """The installed program, running in FOLDER on the offscreen platform plugin."""
        env = dict(self.env)
        env.update({"WINEQT_QPA_PLATFORM": "offscreen",
                    "WINEQT_PLUGIN_PATH": windows_path(os.path.join(qt_mingw, "plugins")),
                    "WINEQT_QPA_FONTDIR": "Z:/usr/share/wine/fonts"})
        process = subprocess.Popen(["wine", os.path.join(program, "tarnbook.exe")], cwd=folder,
                                   env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_for("the program to take its folder",
                 lambda: os.path.exists(os.path.join(folder, "tarnbook.lock")))
        return process


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def snapshot(folder):
    """Every file below FOLDER with its size, modification time and contents."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = (os.stat(path).st_mtime_ns, f.read())
    return files


def files_below(folder):
    """The files below FOLDER, relative, with forward slashes."""
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


def read_list(program):
    """The names in the program folder's list, with forward slashes."""
    with open(os.path.join(program, LIST), "rb") as f:
        text = f.read().decode("utf-16")
    return [line.replace("\\", "/") for line in text.splitlines()
            if line and not line.startswith(";")]


def write_list(program, names):
    """The program folder's list as the installer writes it: UTF-16 with its mark, CR LF."""
    text = "; a list written by the test\r\n" + "".join(
        name.replace("/", "\\") + "\r\n" for name in names)
    with open(os.path.join(program, LIST), "wb") as f:
        f.write(text.encode("utf-16"))


def put_files(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def check_player_files(folder, when):
    for name, data in PLAYER_FILES.items():
        path = os.path.join(folder, name)
        check(os.path.isfile(path), "%s the player's %s is gone" % (when, name))
        with open(path, "rb") as f:
            check(f.read() == data, "%s the player's %s changed" % (when, name))


def check_whole(program, when):
    """The program folder holds the whole program, its list naming exactly its files, the
    player's files and nothing else; no folder of an upgrade is left beside it."""
    absent = [f for f in PROGRAM_FILES if not os.path.isfile(os.path.join(program, f))]
    check(not absent, "%s not installed: %s" % (when, ", ".join(absent)))
    check(sorted(read_list(program)) == sorted(PROGRAM_FILES),
          "%s the list names %s" % (when, read_list(program)))
    check_player_files(program, when)
    others = set(files_below(program)) - set(PROGRAM_FILES) - set(PLAYER_FILES) - {LIST}
    check(not others, "%s the program folder also holds %s" % (when, sorted(others)))
    check(not os.path.exists(program + ".previous"), "%s the earlier files are left beside" % when)


def upgrade_keeps_the_players_files(wine, setup, program, working):
    """An upgrade removes what the installed version's list names and nothing else; from an
    install without a list, only the files the versions before the list shipped."""
    put_files(program, PLAYER_FILES)
    put_files(program, {old: b"MZ an older version's file" for old in OLDER_VERSION_FILES})
    write_list(program, read_list(program) + OLDER_VERSION_FILES)
    before = snapshot(working)
    check(wine.run("wine", setup, "/S").returncode == 0, "the second install failed")
    check(snapshot(working) == before, "the second install changed the working folder")
    left = [old for old in OLDER_VERSION_FILES if os.path.exists(os.path.join(program, old))]
    check(not left, "the upgrade left an older version's listed files: %s" % ", ".join(left))
    check_whole(program, "after the second install")

    # An install from before the list: the same files, no list. A file of an even older
    # version, which no list names, is left alone.
    os.remove(os.path.join(program, LIST))
    unknown = {"styles/qwindowsvistastyle.dll": b"MZ a file no list names"}
    put_files(program, unknown)
    check(wine.run("wine", setup, "/S").returncode == 0, "the install over one without a list failed")
    check(os.path.isfile(os.path.join(program, "styles/qwindowsvistastyle.dll")),
          "the install over one without a list removed a file that version did not ship")
    os.remove(os.path.join(program, "styles/qwindowsvistastyle.dll"))
    check_whole(program, "after the install over one without a list")
    print("upgrades: the player's files kept, exactly the listed files of the earlier version"
          " replaced")


def failed_install_keeps_previous(wine, setup, program):
    """An install that cannot write a file, or would overwrite one of the player's, fails with
    a code other than 0 and leaves the installed version as it was."""
    qm = "translations/qtbase_ru.qm"
    with open(os.path.join(program, qm), "rb") as f:
        qm_data = f.read()
    listed = read_list(program)
    # An installed version that did not ship Qt's translation, and in its place ...
    cases = [("a folder where a file is to be written",
              lambda path: (os.mkdir(path), put_files(path, {"mine.txt": b"the player's"}))),
             ("a file of the player's where the program's is to be written",
              lambda path: put_files(os.path.dirname(path), {os.path.basename(path): b"mine"}))]
    for what, make in cases:
        write_list(program, [name for name in listed if name != qm])
        path = os.path.join(program, qm)
        os.remove(path)
        make(path)
        before = snapshot(program)
        code = wine.run("wine", setup, "/S").returncode
        check(code != 0, "an install with %s ended with 0" % what)
        check(snapshot(program) == before,
              "an install with %s changed the installed version" % what)
        check(not os.path.exists(program + ".previous"),
              "an install with %s left the earlier files beside" % what)
        check(wine.has_uninstall_entry(), "an install with %s lost the uninstall entry" % what)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
        put_files(program, {qm: qm_data})
        write_list(program, listed)
    check_whole(program, "after the failed installs")
    print("an install that cannot write its file or would overwrite the player's: failed,"
          " the installed version as it was")


def interrupted_upgrade_runs_again(wine, setup, program, qt_mingw, scratch):
    """The folders an upgrade leaves when it is cut off halfway; the install runs again and
    ends whole, with the player's files, and the program starts."""
    listed = read_list(program)
    previous = program + ".previous"

    def renamed_aside_without_list():
        # An installer from before the list renamed the whole folder (the player's files with
        # it) and had written a few files into a new one, and made the next file's folder.
        os.remove(os.path.join(program, LIST))
        os.rename(program, previous)
        for name in ("tarnbook.exe", "styles/qmodernwindowsstyle.dll"):
            os.makedirs(os.path.dirname(os.path.join(program, name)), exist_ok=True)
            shutil.copy2(os.path.join(previous, name), os.path.join(program, name))
        os.mkdir(os.path.join(program, "translations"))

    def moved_aside(count, written):
        # This installer had moved the list and COUNT files aside; WRITTEN: it had then written
        # its own list and a few of its files.
        os.mkdir(previous)
        os.rename(os.path.join(program, LIST), os.path.join(previous, LIST))
        for name in listed[:count]:
            os.makedirs(os.path.dirname(os.path.join(previous, name)), exist_ok=True)
            os.rename(os.path.join(program, name), os.path.join(previous, name))
        if written:
            write_list(program, listed)
            for name in ("Qt6Core.dll", "platforms/qwindows.dll"):
                os.makedirs(os.path.dirname(os.path.join(program, name)), exist_ok=True)
                shutil.copy2(os.path.join(previous, name), os.path.join(program, name))

    states = [("renamed aside by an installer without a list", renamed_aside_without_list),
              ("half of the files moved aside", lambda: moved_aside(len(listed) // 2, False)),
              ("all moved aside, the new files half written",
               lambda: moved_aside(len(listed), True))]
    for what, make in states:
        make()
        check(os.path.isdir(previous), "the simulation of %s left no earlier folder" % what)
        code = wine.run("wine", setup, "/S").returncode
        check(code == 0, "the install after an upgrade cut off with %s ended with %d"
              % (what, code))
        check_whole(program, "after an upgrade cut off with %s and run again," % what)
    play = os.path.join(scratch, "play-again")
    os.mkdir(play)
    process = wine.start_program(program, qt_mingw, play)
    process.kill()
    process.wait(timeout=60)
    print("upgrades cut off halfway: run again, the program whole and starting, the player's"
          " files kept")


def refused_while_running(wine, setup, program, working, qt_mingw, scratch):
    """An install and an uninstall while the program runs: both stop, nothing changes."""
    play = os.path.join(scratch, "play")
    os.mkdir(play)
    before_program, before_working = snapshot(program), snapshot(working)
    process = wine.start_program(program, qt_mingw, play)
    try:
        code = wine.run("wine", setup, "/S").returncode
        check(code == ABORTED, "an install over the running program ended with %d, not %d"
              % (code, ABORTED))
        # _?= runs the uninstaller in place, so that its exit code is its own.
        code = wine.run("wine", os.path.join(program, "uninstall.exe"), "/S",
                        "_?=" + windows_path(program)).returncode
        check(code == ABORTED, "an uninstall while the program runs ended with %d, not %d"
              % (code, ABORTED))
        check(process.poll() is None, "the program stopped during the refused runs")
    finally:
        process.kill()
        process.wait(timeout=60)
        # A killed Windows process can keep its files open in the wine server for a while; the
        # uninstall below must not find the program still holding them.
        wine.run("wineserver", "-k", timeout=60)
    check(snapshot(program) == before_program,
          "the refused install or uninstall changed the program folder")
    check(snapshot(working) == before_working,
          "the refused install or uninstall changed the working folder")
    check(wine.has_uninstall_entry(), "the refused uninstall removed the uninstall entry")
    print("while the program runs: install and uninstall stop with code 2, nothing changed")


def refused_foreign_folder(wine, setup, scratch):
    """A folder holding other files is not made the program folder."""
    foreign = os.path.join(scratch, "drive_c_foreign")
    os.mkdir(foreign)
    mine = os.path.join(foreign, "notes.txt")
    with open(mine, "wb") as f:
        f.write(b"the player's notes\r\n")
    code = wine.run("wine", setup, "/S", "/D=" + windows_path(foreign)).returncode
    check(code == ABORTED, "an install into a folder of other files ended with %d" % code)
    check(os.listdir(foreign) == ["notes.txt"],
          "the refused install changed the folder: %s" % sorted(os.listdir(foreign)))
    print("a folder of other files: refused, left as it was")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    setup = os.path.abspath(sys.argv[1])
    if not os.path.isfile(setup):
        print("SKIPPED: no %s; scripts/windows.sh builds it" % setup)
        return SKIP
    missing = [tool for tool in ("wine", "wineboot", "wineserver") if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: %s not installed (scripts/windows.sh installs them)" % ", ".join(missing))
        return SKIP
    qt_mingw = os.environ.get("TARNBOOK_QT_MINGW", "")
    if not os.path.isfile(os.path.join(qt_mingw, "plugins", "platforms", "qoffscreen.dll")):
        print("SKIPPED: no Qt for MinGW with the offscreen plugin in TARNBOOK_QT_MINGW")
        return SKIP
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarnbook-installer-") as scratch:
        wine = Wine(scratch)
        try:
            wine.run("wineboot", "-i")
            check(wine.run("wine", setup, "/S").returncode == 0, "the installer failed")
            program = wine.user_folder("AppData", "Local", "Programs", "Tarnbook")
            check(program is not None, "nothing installed in AppData\\Local\\Programs\\Tarnbook")
            absent = [f for f in PROGRAM_FILES if not os.path.isfile(os.path.join(program, f))]
            check(not absent, "not installed: %s" % ", ".join(absent))
            working = wine.user_folder("Documents", "Tarnbook")
            check(working is not None, "no Documents\\Tarnbook working folder")
            check(sorted(os.listdir(working)) == ["list.txt", "staff.hjt"],
                  "the working folder holds %s" % sorted(os.listdir(working)))
            shortcut = wine.user_folder("AppData", "Roaming", "Microsoft", "Windows",
                                        "Start Menu", "Programs", "Tarnbook.lnk")
            check(shortcut is not None, "no Start-menu shortcut")
            with open(shortcut, "rb") as lnk:
                check("Documents\\Tarnbook".encode("utf-16-le") in lnk.read(),
                      "the shortcut does not start in Documents\\Tarnbook")
            check(wine.has_uninstall_entry(), "no uninstall entry for the user")
            check(sorted(read_list(program)) == sorted(PROGRAM_FILES),
                  "the list names %s" % read_list(program))
            print("installed for the user: %d program files and their list, the examples in"
                  " Documents\\Tarnbook, the shortcut starting there, the uninstall entry"
                  % len(PROGRAM_FILES))

            base = os.path.join(working, "staff.hjt")
            with open(base, "ab") as f:
                f.write(b"<!-- the player's own -->\r\n")
            with open(base, "rb") as f:
                edited = f.read()
            with open(os.path.join(working, "settings.ini"), "wb") as f:
                f.write(b"staff.hjt\r\n")
            upgrade_keeps_the_players_files(wine, setup, program, working)
            failed_install_keeps_previous(wine, setup, program)
            interrupted_upgrade_runs_again(wine, setup, program, qt_mingw, scratch)

            refused_while_running(wine, setup, program, working, qt_mingw, scratch)
            refused_foreign_folder(wine, setup, scratch)

            check(wine.run("wine", os.path.join(program, "uninstall.exe"), "/S").returncode == 0,
                  "the uninstaller failed")
            # The uninstaller runs on from a copy of itself, so its end is waited for.
            # On a loaded machine wine may take minutes to start the copy.
            wait_for("the program files to go",
                     lambda: not any(os.path.exists(os.path.join(program, name))
                                     for name in PROGRAM_FILES + [LIST]), timeout=300)
            wait_for("the shortcut to go", lambda: not os.path.exists(shortcut))
            check(not wine.has_uninstall_entry(), "the uninstall entry is still there")
            check(files_below(program) == sorted(PLAYER_FILES),
                  "after uninstalling, the program folder holds %s" % files_below(program))
            check_player_files(program, "after uninstalling,")
            check(sorted(os.listdir(working)) == ["list.txt", "settings.ini", "staff.hjt"],
                  "after uninstalling, the working folder holds %s" % sorted(os.listdir(working)))
            with open(base, "rb") as f:
                check(f.read() == edited, "the uninstaller changed the player's base")
            print("uninstalled: program, shortcut and entry gone, the player's files kept")

            check(wine.run("wine", setup, "/S").returncode == 0,
                  "the install into the folder the uninstall left failed")
            check_whole(program, "after installing again,")
            print("installed again into the folder with the player's files")
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAILED: %s" % failure)
            return 1
        finally:
            wine.run("wineserver", "-k", timeout=30)
    print("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
