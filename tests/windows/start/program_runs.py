#!/usr/bin/env python3
"""Whole-program runs of tarvelkt.exe under Wine, as a user runs them: on
Wine's console (a pseudo-terminal, typing only characters and Enter), and
once without any console. A raw disk image made by sfdisk and mkfs.fat is
saved in batch to a split compressed set on a drive letter mapped to the
scratch folder, judged by the independent set reader, restored to a new
raw file and compared. The 32-bit program also runs presented as Windows
98.

usage: program_runs.py WINE_RUN PROGRAM.exe WINE_PREFIX SCRATCH SOURCE_DIR BANNER
Prints one line per run; exit status 0 when all pass, 1 when one fails,
77 when a tool the runs need is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import time
import tty

import pexpect

WINE_RUN, PROGRAM, PREFIX, SCRATCH, SOURCE, BANNER = sys.argv[1:7]
TIMEOUT = 180
SBIN = os.environ.get("PATH", "") + ":/sbin:/usr/sbin"
# The drive the sets go to: a letter of the prefix pointing at the scratch
# folder, as a user's second disk would.
DRIVE = "D:"


def screen_text(raw):
    """The text Wine's console draws on the terminal, without its cursor
    and erase sequences (an erased cell followed by a move is a blank)."""
    text = raw.replace("\x1b[?25l", "").replace("\x1b[?25h", "")
    text = re.sub(r"\x1b\[K\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\][^\x07]*\x07", "", text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "")


class Console:
    """The program on a terminal of its own, which Wine makes its console.
    "-term no" keeps that console: otherwise the program moves to a new one,
    which Wine, without a display, shows nowhere."""

    def __init__(self, arguments, language=None):
        env = dict(os.environ, WINE_RUN_ON_TERMINAL="1")
        if language:
            # Wine takes the user's language from the locale variables.
            env.update(LANG=language, LC_ALL=language)
        # The terminal is raw from the start, as Wine makes it once its
        # console is up: keys typed before that would otherwise meet the
        # line discipline, which turns Return into a line feed.
        self.child = pexpect.spawn(WINE_RUN, [PROGRAM, "-term", "no"] + arguments, env=env, encoding="latin-1",
                                   timeout=TIMEOUT, dimensions=(25, 80), preexec_fn=lambda: tty.setraw(0))
        self.raw = ""

    def text(self):
        return screen_text(self.raw)

    def wait_for(self, piece):
        end = time.time() + TIMEOUT
        while piece not in self.text():
            try:
                self.raw += self.child.read_nonblocking(65536, timeout=max(1, end - time.time()))
            except (pexpect.TIMEOUT, pexpect.EOF):
                raise AssertionError("%r never shown; the console showed:\n%s" % (piece, self.text()[-3000:]))

    def type(self, characters):
        self.child.send(characters)

    def finish(self):
        """Reads to the end of the run; its exit status."""
        try:
            while True:
                self.raw += self.child.read_nonblocking(65536, timeout=TIMEOUT)
        except pexpect.EOF:
            pass
        except pexpect.TIMEOUT:
            self.child.close(force=True)
            raise AssertionError("the run did not end; the console showed:\n%s" % self.text()[-3000:])
        self.child.close()
        return self.child.exitstatus

    def stop(self):
        self.child.close(force=True)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run_batch(arguments):
    console = Console(["-cui"] + arguments)
    status = console.finish()
    return status, console.text()


def shell(command):
    return subprocess.run(command, shell=True, env=dict(os.environ, PATH=SBIN),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def banner_and_menu():
    console = Console(["-cui"])
    try:
        console.wait_for(BANNER)
        console.wait_for("Enter chosen element number")
        check("0: Save an element." in console.text(), console.text())
        check("16: Load an options or marker file." in console.text(), console.text())
        # A number out of the menu is refused and asked again: the keys
        # reach the line editor, Enter included.
        console.type("99\r")
        console.wait_for("It must be between 0 and 16")
    finally:
        console.stop()


def french():
    console = Console(["-cui"], language="fr_FR.UTF-8")
    try:
        console.wait_for("Entrez le num")
        check("Sauvegarder un" in console.text(), console.text())
    finally:
        console.stop()


def title_after_bad_option():
    console = Console(["-no-such-option"])
    console.wait_for("Press Return")
    console.type("\r")
    status = console.finish()
    check("\x1b]0;Tarvelkit\x07" in console.raw, "no title Tarvelkit: %r" % console.raw[:400])
    check(status != 0, "a bad option ended with status 0")


def present_system(version):
    """Wine presents tarvelkt.exe as that system (None: as the prefix's)."""
    reg = [WINE_RUN, os.path.join(PREFIX, "drive_c", "windows", "system32", "reg.exe")]
    key = "HKCU\\Software\\Wine\\AppDefaults\\" + os.path.basename(PROGRAM)
    if version is None:
        command = reg + ["delete", key, "/f"]
    else:
        command = reg + ["add", key, "/v", "Version", "/d", version, "/f"]
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=TIMEOUT)


def windows_98():
    """The i686 program on Windows 98: the NTFS action is not offered, and
    its switch still runs it."""
    present_system("win98")
    try:
        console = Console(["-cui"])
        try:
            console.wait_for("Enter chosen element number")
            check("Create files marking drives to use." in console.text(), console.text())
            check("Create some files on NTFS drive." not in console.text(), console.text())
        finally:
            console.stop()
        console = Console(["-cui", "-n"])
        try:
            console.wait_for("File on NTFS drive number 1:")
        finally:
            console.stop()
    finally:
        present_system(None)


def no_console():
    run = subprocess.run([WINE_RUN, PROGRAM, "-cui"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
    output = run.stdout.decode("latin-1")
    check("Cannot initialize input console." in output, output)
    check(run.returncode == 1, "status %d: %s" % (run.returncode, output))


def map_drive():
    """Maps DRIVE to the scratch folder; gives the link and the target it
    had before, which another test of the prefix (the end-to-end tests'
    fixture) may have set up for later and must find again."""
    link = os.path.join(PREFIX, "dosdevices", DRIVE.lower())
    before = None
    if os.path.lexists(link):
        before = os.readlink(link)
        os.remove(link)
    os.symlink(SCRATCH, link)
    return link, before


def options(name, lines):
    with open(os.path.join(SCRATCH, name), "w") as out:
        out.write("".join(line + "\r\n" for line in lines + ["quit=yes"]))
    return "%s\\%s" % (DRIVE, name)


def save_and_restore():
    image = os.path.join(SCRATCH, "disk.img")
    payload = os.path.join(SCRATCH, "payload.bin")
    made = shell("truncate -s 16M {i} && printf 'label: dos\\n,,6\\n' | sfdisk -q {i} && "
                 "mkfs.fat -F 16 --offset 2048 -n TARVEL {i} 15360 > /dev/null && "
                 "head -c 6M /dev/urandom > {p} && mcopy -i {i}@@1048576 {p} ::payload.bin && "
                 "mmd -i {i}@@1048576 ::folder".format(i=image, p=payload))
    check(made.returncode == 0, made.stdout)
    status, output = run_batch(["-s", "-f", options("save.opt", [
        "raw_file=%s\\disk.img" % DRIVE, "filesystem=no", "file=%s\\bk.000" % DRIVE,
        "automatic_naming=yes", "max_size=4", "def_level=6"])])
    check(status == 0 and "End of execution." in output, "save: status %s\n%s" % (status, output))
    files = sorted(f for f in os.listdir(SCRATCH) if re.fullmatch(r"bk\.\d{3}", f))
    check(len(files) >= 2, "not a split set: %s" % files)
    for name in files:
        check(os.path.getsize(os.path.join(SCRATCH, name)) <= 4 * 1048576, "%s over 4 MiB" % name)
    judged = shell("python3 %s/tests/imaging/backup/backup_set.py check %s %s --zlib"
                   % (SOURCE, os.path.join(SCRATCH, "bk"), image))
    check(judged.stdout.strip().splitlines()[-1:] == ["ok"], judged.stdout)

    status, output = run_batch(["-r", "-f", options("restore.opt", [
        "file=%s\\bk.000" % DRIVE, "automatic_naming=yes", "new_raw_file=%s\\restored.img" % DRIVE])])
    check(status == 0, "restore: status %s\n%s" % (status, output))
    restored = os.path.join(SCRATCH, "restored.img")
    compared = shell("cmp %s %s" % (image, restored))
    check(compared.returncode == 0, compared.stdout)
    volume = os.path.join(SCRATCH, "volume.img")
    checked = shell("dd if={r} of={v} bs=512 skip=2048 status=none && fsck.fat -n {v}"
                    .format(r=restored, v=volume))
    check(checked.returncode == 0, checked.stdout)


RUNS = [banner_and_menu, french, title_after_bad_option, no_console, save_and_restore]
# Windows 9x runs only the 32-bit program.
if "32 bits" in BANNER:
    RUNS.append(windows_98)


def main():
    for tool in ("sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mmd"):
        if shutil.which(tool, path=SBIN) is None:
            print("skipped: %s missing" % tool)
            return 77
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    link, before = map_drive()
    failed = 0
    try:
        for run in RUNS:
            try:
                run()
                print("ok   %s" % run.__name__)
            except (AssertionError, subprocess.TimeoutExpired) as fault:
                failed += 1
                print("FAIL %s: %s" % (run.__name__, fault))
    finally:
        os.remove(link)
        if before is not None:
            os.symlink(before, link)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
