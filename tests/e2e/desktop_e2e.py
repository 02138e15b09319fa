#!/usr/bin/env python3
"""End-to-end run of the real Tarnbook program on a private X server.

Starts Xvfb on a free display and a small window manager (openbox), runs the program on the
xcb platform in a fresh working folder holding the example staff base, and drives it from
outside as a player would:

  1. another program (xclip) owns the clipboard with an equipment listing copied from the
     game; a click on "Добавить" turns it into the item list;
  2. a click on the first entry shows its lore, coloured (checked on a screenshot);
  3. the packet prefix is picked from its presets, "добавить 'все.'" ticked, and a click on
     "Пакетные" puts the packet on the clipboard, read back by xclip byte for byte;
  4. the window is moved and resized, then closed through the window manager: settings.ini
     and list.txt must hold the bounds, the prefix and the list;
  5. a second start in the same folder restores the bounds, the list and the prefix, which
     the next packet shows;
  6. a third start merges a clan's base into the staff base from the keyboard alone:
     Shift+F6, the clan file's full path typed into the file dialog, Enter there, Enter in the
     preview «Объединение баз». The staff base must then hold the clan's new item, every node
     of its own byte for byte, and the working folder a backup of it (backups/) and the clan
     file as merged (merge/).

Usage: desktop_e2e.py PROGRAM STAFF_BASE

Exit status 0 when every check passes, 1 on a failure, 77 (reported by CTest as skipped)
when no X server can be started here; the reason is printed on one line.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
TOOLS = ["Xvfb", "openbox", "xclip", "xdotool", "wmctrl", "xwd", "xprop", "xwininfo"]

# An equipment listing as the game client shows it. The header line has nothing after its
# colon and becomes an empty entry; sorting by level turns it into a single blank.
LISTING = (
    "Вы используете:\n"
    "<на голове>             шлем стража [отл]\n"
    "<на пальце правой руки> кольцо ветра ...светится\n"
    "<в обеих руках>         посох ученика\n"
)
# The item list after "Добавить" with "АвтоСорт" on: highest level first (20, 10, 3, none).
LIST_AFTER_PASTE = ["кольцо ветра", "шлем стража", "посох ученика", " "]
PREFIX = "би ав"  # the first preset of the prefix box
# "Пакетные" with that prefix: every entry's blanks become dots, behind the prefix and " все."
# while the box is ticked, else " "; every line ends in CR LF and one more CR LF follows.
PACKET_WITH_ALL = (
    "би ав все.кольцо.ветра\r\n"
    "би ав все.шлем.стража\r\n"
    "би ав все.посох.ученика\r\n"
    "би ав все..\r\n"
    "\r\n"
).encode("utf-8")
PACKET_PLAIN = (
    "би ав кольцо.ветра\r\n"
    "би ав шлем.стража\r\n"
    "би ав посох.ученика\r\n"
    "би ав .\r\n"
    "\r\n"
).encode("utf-8")

# The form's places at its designed client size of 892 x 395 (left, top of the client area).
BUTTON_ADD = (43, 20)            # "Добавить"
FIRST_LIST_ROW = (60, 48)        # the first entry of the item list
PREFIX_BOX = (60, 325)           # the text part of the packet prefix box
ALL_CHECKBOX = (367, 355)        # "добавить 'все.'"
BUTTON_PACKET = (259, 325)       # "Пакетные"
LORE_AREA = (228, 42, 620, 262)  # inside the lore view, clear of its scroll bar and filter box

MOVED_TO = (120, 60)             # where the window is moved before closing (frame)
RESIZED_TO = (760, 400)          # and its client size


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def wait_for(what, probe, timeout=10.0, interval=0.05, state=None):
    """Polls probe() until it gives a true value; Failure naming `what` after `timeout`,
    with what state() then tells."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            found = " (found %s)" % (state(),) if state else ""
            raise Failure("timed out after %.0f s waiting for %s%s" % (timeout, what, found))
        time.sleep(interval)


class Desktop:
    """The private X server, its window manager and the programs started on it."""

    screen = "1280x800x24"  # Xvfb's screen: width x height x depth

    def __init__(self, workdir, logdir):
        self.workdir = workdir
        self.logdir = logdir
        self.processes = []
        self.starts = 0
        self.env = None

    # ---- start and stop ----------------------------------------------------------------

    def start_server(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        self.processes.append(server)
        number = b""
        deadline = time.monotonic() + 15
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            if server.poll() is not None:
                reason = server.stderr.read().decode(errors="replace").strip().splitlines()
                raise Skip("Xvfb could not start: %s" % (reason[-1] if reason else
                                                       "exit status %d" % server.returncode))
            if time.monotonic() > deadline:
                raise Skip("Xvfb did not report a display within 15 s")
            try:
                number += os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.05)
        os.close(read_end)
        env = dict(os.environ)
        env["DISPLAY"] = ":" + number.decode().strip()
        env["QT_QPA_PLATFORM"] = "xcb"
        env["XDG_RUNTIME_DIR"] = self.logdir
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("XAUTHORITY", None)
        sanitizer_options_for_the_desktop(env, self.logdir)
        self.env = env

    def start_window_manager(self):
        wm = self.spawn(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: wm.poll() is not None or
                 self.run(["wmctrl", "-m"], check=False).returncode == 0)
        if wm.poll() is not None:
            raise Failure("openbox ended at start with status %d" % wm.returncode)

    def stop_all(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # ---- running tools on the display --------------------------------------------------

    def spawn(self, args, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(args, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def run(self, args, check=True, input=None, timeout=10):
        result = subprocess.run(args, env=self.env, input=input, capture_output=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args),
                                             result.stderr.decode(errors="replace").strip()))
        return result

    def xdotool(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args]).stdout.decode()

    # ---- the clipboard -----------------------------------------------------------------

    def clipboard(self):
        result = self.run(["xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"],
                          check=False)
        return result.stdout if result.returncode == 0 else None

    def clipboard_unless(self, old):
        """The clipboard's text once it is something other than `old`, else None."""
        data = self.clipboard()
        return data if data is not None and data != old else None

    def own_clipboard(self, data):
        """Another program takes the clipboard with `data`, as a copy in the game client."""
        owner = self.spawn(["xclip", "-selection", "clipboard", "-i", "-quiet",
                            "-t", "UTF8_STRING"], stdin=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
        owner.stdin.write(data)
        owner.stdin.close()
        wait_for("xclip to own the clipboard", lambda: self.clipboard() == data)
        return owner

    # ---- the program's window ----------------------------------------------------------

    def start_program(self, program):
        self.starts += 1
        log_path = os.path.join(self.logdir, "program-%d.log" % self.starts)
        with open(log_path, "wb") as log:
            process = self.spawn([program], cwd=self.workdir, stderr=log)
        process.log_path = log_path

        def shown_window():
            if process.poll() is not None:
                raise Failure("the program ended at start with status %d: %s" % (
                    process.returncode, program_output(process)))
            found = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                             check=False).stdout.decode().split()
            for window in found:
                if "Tarnbook" in self.xdotool("getwindowname", window):
                    return window
            return None

        window = wait_for("the program's window", shown_window, timeout=30)
        # The window manager has framed it once it announces the frame's extents.
        wait_for("the window frame", lambda: self.frame_extents(window) is not None)
        return process, window

    def frame_extents(self, window):
        """left, right, top, bottom of the window manager's frame, or None before it exists."""
        text = self.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"],
                        check=False).stdout.decode()
        if "=" not in text:
            return None
        return tuple(int(v) for v in text.split("=", 1)[1].split(","))

    def client_geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        values = {}
        for line in self.run(["xwininfo", "-id", window]).stdout.decode().splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return tuple(int(values[key]) for key in ("Absolute upper-left X",
                                                  "Absolute upper-left Y", "Width", "Height"))

    def click(self, window, place):
        self.xdotool("mousemove", "--window", window, place[0], place[1], "click", "1")

    def screenshot(self, window):
        return read_xwd(self.run(["xwd", "-silent", "-id", window]).stdout)

    def close_window(self, process, window):
        """Closes the window as its close button would: through the window manager."""
        self.run(["wmctrl", "-i", "-c", window])
        try:
            status = process.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 15 s after its window was closed")
        if status != 0:
            raise Failure("the program ended with status %d: %s" % (
                status, program_output(process)))

    def save_failure_picture(self, path):
        if self.env is None:
            return
        result = self.run(["xwd", "-silent", "-root"], check=False)
        if result.returncode == 0:
            with open(path, "wb") as picture:
                picture.write(result.stdout)
            print("Screen at the failure: %s (convert it with ImageMagick)" % path)


def sanitizer_options_for_the_desktop(env, scratch):
    """A sanitizer build of the program meets the desktop's libraries here, which the other
    tests never load: libxkbcommon-x11 copies a keymap name with strndup from a buffer that
    has no terminating NUL (correct, but refused by strict string checks), and libdbus keeps
    an allocation to the end. Both are left out; every other check stays as given."""
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":strict_string_checks=0"
    suppressions = []
    options = [part for part in env.get("LSAN_OPTIONS", "").split(":") if part]
    for part in options:
        if part.startswith("suppressions="):
            with open(part.partition("=")[2], encoding="utf-8") as given:
                suppressions.append(given.read())
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "lsan-desktop.supp"), encoding="utf-8") as ours:
        suppressions.append(ours.read())
    merged = os.path.join(scratch, "lsan.supp")
    with open(merged, "w", encoding="utf-8") as out:
        out.write("\n".join(suppressions))
    options = [part for part in options if not part.startswith("suppressions=")]
    env["LSAN_OPTIONS"] = ":".join(options + ["suppressions=" + merged])


def program_output(process):
    with open(process.log_path, "rb") as log:
        return log.read().decode(errors="replace").strip()


def read_xwd(data):
    """A ZPixmap XWD picture of 24 or 32 bits per pixel: (width, height, pixel(x, y) -> rgb)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, pixmap_format = fields[0], fields[2]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise Failure("unexpected screenshot format %d/%d" % (pixmap_format, bits_per_pixel))
    pixels = data[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]

    def pixel(x, y):
        offset = y * bytes_per_line + x * step
        value = int.from_bytes(pixels[offset:offset + step], order)
        return tuple((value & mask) >> shift for mask, shift in zip(masks, shifts))

    return width, height, pixel


# Colour classes of the lore view's spans, on its black background, allowing for smoothing.
LORE_COLOURS = {
    "aqua": lambda r, g, b: r < 80 and g > 180 and b > 180,
    "lime": lambda r, g, b: r < 80 and g > 180 and b < 80,
    "red": lambda r, g, b: r > 180 and g < 80 and b < 80,
}


def lore_colour_counts(picture):
    width, height, pixel = picture
    left, top, right, bottom = LORE_AREA
    counts = dict.fromkeys(LORE_COLOURS, 0)
    for y in range(top, min(bottom, height)):
        for x in range(left, min(right, width)):
            rgb = pixel(x, y)
            for name, matches in LORE_COLOURS.items():
                if matches(*rgb):
                    counts[name] += 1
    return counts


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_bytes(what, actual, expected):
    if actual != expected:
        raise Failure("%s differs:\n  expected %r\n  actual   %r" % (what, expected, actual))


def first_run(desktop, program):
    process, window = desktop.start_program(program)
    geometry = desktop.client_geometry(window)
    check(geometry[2:] == (892, 395),
          "first start: client area %dx%d, the designed size is 892x395" % geometry[2:])

    before = lore_colour_counts(desktop.screenshot(window))
    check(not any(before.values()), "the help text should show no coloured spans: %r" % before)

    owner = desktop.own_clipboard(LISTING.encode("utf-8"))
    desktop.click(window, BUTTON_ADD)
    desktop.click(window, FIRST_LIST_ROW)

    def coloured_lore():
        counts = lore_colour_counts(desktop.screenshot(window))
        return counts if all(n >= 8 for n in counts.values()) else None
    counts = wait_for("the first entry's lore in colour", coloured_lore,
                      state=lambda: lore_colour_counts(desktop.screenshot(window)))
    print("lore of the first entry: %s pixels" % ", ".join(
        "%s %d" % item for item in counts.items()))

    desktop.click(window, PREFIX_BOX)
    desktop.xdotool("key", "Down")
    desktop.click(window, ALL_CHECKBOX)
    desktop.click(window, BUTTON_PACKET)
    packet = wait_for("the packet on the clipboard",
                      lambda: desktop.clipboard_unless(LISTING.encode("utf-8")))
    check_bytes("the packet read from the clipboard", packet, PACKET_WITH_ALL)
    wait_for("xclip to give up the clipboard", lambda: owner.poll() is not None, timeout=5)
    print("packet on the clipboard: %d bytes, as expected" % len(packet))

    desktop.xdotool("windowmove", window, *MOVED_TO)
    desktop.xdotool("windowsize", window, *RESIZED_TO)
    wait_for("the moved and resized window",
             lambda: desktop.client_geometry(window)[2:] == RESIZED_TO)
    geometry = desktop.client_geometry(window)
    left, right, top, bottom = desktop.frame_extents(window)
    outer = (geometry[0] - left, geometry[1] - top,
             geometry[2] + left + right, geometry[3] + top + bottom)

    desktop.close_window(process, window)
    return geometry, outer


def check_saved_files(workdir, outer):
    with open(os.path.join(workdir, "settings.ini"), "rb") as f:
        settings = f.read()
    x, y, width, height = outer
    expected = ["staff.hjt", str(width), str(height), str(y), str(x), PREFIX, ""]
    check_bytes("settings.ini", settings,
                "".join(line + "\r\n" for line in expected).encode("cp1251"))
    with open(os.path.join(workdir, "list.txt"), "rb") as f:
        listed = f.read()
    check_bytes("list.txt", listed,
                "".join(line + "\r\n" for line in LIST_AFTER_PASTE).encode("cp1251"))
    print("settings.ini: bounds %s, prefix %r; list.txt: %d entries"
          % (outer, PREFIX, len(LIST_AFTER_PASTE)))


def second_run(desktop, program, geometry):
    process, window = desktop.start_program(program)
    # The outer size is fitted once the frame is known, just after the window appears.
    wait_for("the restored window bounds %s" % (geometry,),
             lambda: desktop.client_geometry(window) == geometry,
             state=lambda: desktop.client_geometry(window))
    print("second start: window restored at %s" % (geometry,))

    desktop.click(window, BUTTON_PACKET)
    # The clipboard went with the first run's program: nothing owns it until the packet.
    packet = wait_for("the packet of the restored list", lambda: desktop.clipboard_unless(None))
    check_bytes("the packet of the restored list", packet, PACKET_PLAIN)
    print("second start: list and prefix restored, packet as expected")
    desktop.close_window(process, window)


# The clan's base for the merge: the example staff base with one record changed (a conflict at
# a first merge, which keeps the player's) and one item the staff base lacks (added under the
# same root node). Both in the staff base's encoding and line ends.
NODE_END = b"<end node> 5P9i0s8y19Z\r\n"
CLAN_CHANGE = ("защита +5\r\n".encode("cp1251"), "защита +6\r\n".encode("cp1251"))
CLAN_NEW_ITEM = "\r\n".join([
    "dt=Text", "<node>", "плащ тени", "1",
    "Предмет 'плащ тени', Тип предмета: Броня",
    "Вн  Ва", "Оценка: 5, 4", "Вы можете одеть это на плечи.", "мин.уровень 14",
    "Модификаторы :", "ловкость +2", "Места лоада: Старый склеп", "<end node> 5P9i0s8y19Z", "",
]).encode("cp1251")


def base_nodes(data):
    """The nodes of a TreePad file, each with its end line; the header line before them."""
    header, _, rest = data.partition(b"\r\n")
    return header, [part + NODE_END for part in rest.split(NODE_END)[:-1]]


def write_clan_base(staff_base, path):
    with open(staff_base, "rb") as f:
        staff = f.read()
    check(staff.count(CLAN_CHANGE[0]) == 1, "the example base should hold %r once"
          % CLAN_CHANGE[0].decode("cp1251"))
    with open(path, "wb") as f:
        f.write(staff.replace(*CLAN_CHANGE) + CLAN_NEW_ITEM)
    return staff


def merge_run(desktop, program, workdir):
    staff_path = os.path.join(workdir, "staff.hjt")
    clan_path = os.path.join(os.path.dirname(workdir), "clan", "clan.hjt")
    os.mkdir(os.path.dirname(clan_path))
    staff = write_clan_base(staff_path, clan_path)
    with open(clan_path, "rb") as f:
        clan = f.read()
    process, window = desktop.start_program(program)

    def shown(title):
        def probe():
            found = desktop.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 str(process.pid), "--name", title],
                                check=False).stdout.decode().split()
            return found[0] if found else None
        return probe

    def take_keyboard(shown_window):
        """Waits until keys reach `shown_window`, a window just opened."""
        wait_for("the keyboard at the new window", lambda: desktop.run(
            ["xdotool", "getwindowfocus"], check=False).stdout.decode().strip() == shown_window)

    desktop.xdotool("windowactivate", "--sync", window)
    desktop.xdotool("key", "shift+F6")
    dialog = wait_for("the file dialog", shown("Объединить базы: другая база"))
    take_keyboard(dialog)  # the dialog's file name field has the focus
    desktop.xdotool("type", "--delay", "20", clan_path)
    desktop.xdotool("key", "Return")
    take_keyboard(wait_for("the preview «Объединение баз»", shown("^Объединение баз$"),
                           timeout=20))
    desktop.xdotool("key", "Return")

    def merged():
        with open(staff_path, "rb") as f:
            data = f.read()
        return data if data != staff else None
    after = wait_for("the staff base written", merged, timeout=20)
    # The stored copy is written after the base.
    stored_path = os.path.join(workdir, "merge", "clan.hjt")
    wait_for("the stored copy merge/clan.hjt", lambda: os.path.exists(stored_path))

    header, before_nodes = base_nodes(staff)
    after_header, after_nodes = base_nodes(after)
    check_bytes("the staff base's first line", after_header, header)
    new_nodes = [node for node in after_nodes if node not in before_nodes]
    check_bytes("the node the merge added", new_nodes, [CLAN_NEW_ITEM])
    check_bytes("the staff base's own nodes, in order",
                [node for node in after_nodes if node in before_nodes], before_nodes)
    check(CLAN_CHANGE[0] in after and CLAN_CHANGE[1] not in after,
          "the conflicting record should stay as the player has it")

    backups = os.listdir(os.path.join(workdir, "backups"))
    check(len(backups) == 1
          and re.fullmatch(r"staff-[0-9a-f]{8}\.\d{8}-\d{6}\.hjt", backups[0]),
          "one backup named staff-<folder mark>.<date>-<time>.hjt expected in backups/: %r"
          % backups)
    with open(os.path.join(workdir, "backups", backups[0]), "rb") as f:
        check_bytes("the backup", f.read(), staff)
    with open(stored_path, "rb") as f:
        check_bytes("the stored copy merge/clan.hjt", f.read(), clan)
    print("merge: 1 node added, %d kept byte for byte, backup %s, stored copy as merged"
          % (len(before_nodes), backups[0]))
    desktop.close_window(process, window)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, staff_base = os.path.abspath(sys.argv[1]), sys.argv[2]
    started = time.monotonic()
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: no X server test here: %s not installed (scripts/common.sh installs "
              "them)" % ", ".join(missing))
        return SKIP

    with tempfile.TemporaryDirectory(prefix="tarnbook-e2e-") as scratch:
        workdir = os.path.join(scratch, "work")
        os.mkdir(workdir)
        shutil.copy(staff_base, os.path.join(workdir, "staff.hjt"))
        desktop = Desktop(workdir, scratch)
        try:
            desktop.start_server()
            desktop.start_window_manager()
            geometry, outer = first_run(desktop, program)
            check_saved_files(workdir, outer)
            second_run(desktop, program, geometry)
            merge_run(desktop, program, workdir)
        except Skip as skip:
            print("SKIPPED: %s" % skip)
            return SKIP
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAILED: %s" % failure)
            desktop.save_failure_picture(os.path.abspath("e2e-failure.xwd"))
            return 1
        finally:
            desktop.stop_all()
    print("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
