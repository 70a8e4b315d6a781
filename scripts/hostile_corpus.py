#!/usr/bin/env python3
"""Runs the program on damaged copies of real filesystem images.

Images are made with Debian's tools (mkfs.fat and mtools for FAT12, FAT16
and FAT32; mke2fs -d and e2fsck -D for ext2 and ext4, with and without
metadata checksums; the packed NTFS volume of the NTFS tests, written by
ntfs-3g). Each damaged copy changes a few bytes, at random or in a chosen
structure: boot sectors and the FAT, directory entries, MFT records,
attribute runlists and index records, the superblock, group descriptors,
inodes, extent nodes, directory blocks and hashed indexes. Every copy is
explored (a script lists the directories and copies every file out, then
quits) and saved with its used blocks only; a set saved is checked (-t)
and restored into a new raw file (-r), which must give it one verdict:
both accept it or both refuse it. Each run goes inside the test fence
(fenced_run) and under a time limit. A run fails when the program dies of
a signal, prints a crash or sanitizer report, or does not end in time, and
a set fails when its check and its restore disagree; the copy and the
program's output are kept for the test that will show it.

The copies come from a seed, so that a run can be repeated:
    hostile_corpus.py --program build/tarvelkt --fence build/tests/fenced_run
                      [--per-image 25] [--seed 1] [--jobs 4] [--work DIR]
Exit status: 0 when every run was sound, 1 otherwise, 77 when a tool is
missing (the ctest slice then counts as skipped).
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
NTFS_PACKED = os.path.join(SOURCE, "tests", "filesystems", "ntfs", "data", "directories.img.xz")
TOOLS = ["mkfs.fat", "mmd", "mcopy", "mdel", "mke2fs", "e2fsck", "debugfs", "xz"]
CRASH_MARKS = ["@traitementSignal", "__cxa_pure_virtual", "ERROR: AddressSanitizer",
               "runtime error:", "ERROR: LeakSanitizer", "AddressSanitizer:DEADLYSIGNAL"]
# The options of the sanitizer builds (scripts/sanitize.sh): the program's
# own SIGSEGV handler, null from a refused allocation, no leak report.
SANITIZER_ENV = {
    "ASAN_OPTIONS": "allow_user_segv_handler=1:allocator_may_return_null=1:detect_leaks=0",
    "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1:suppressions="
                     + os.path.join(HERE, "sanitize.supp"),
}
FENCE_MISSING = 126


def run(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          **kwargs).stdout.decode("latin-1")


def le(data, offset, width):
    return int.from_bytes(data[offset:offset + width], "little")


# ---------------------------------------------------------------- trees

def content(rng, size):
    return bytes(rng.getrandbits(8) for _ in range(size)) if size < 4096 else \
        rng.getrandbits(8 * size).to_bytes(size, "little")


def host_tree(root, rng, long_names):
    """A small tree of directories and files; names the FAT can hold."""
    dirs = ["DOCS", "DOCS/DEEP", "BIN", "MANY"]
    for d in dirs:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    sizes = [0, 1, 511, 512, 513, 4096, 30000, 200000]
    for i, size in enumerate(sizes):
        d = dirs[i % 3]
        with open(os.path.join(root, d, "F%d.BIN" % i), "wb") as f:
            f.write(content(rng, size))
    with open(os.path.join(root, "NOTES.TXT"), "w") as f:
        f.write("".join("line %d of a text\n" % i for i in range(500)))
    many = 120 if long_names else 40
    for i in range(many):
        name = ("a file with a rather long name number %03d.txt" % i) if long_names else "M%03d.TXT" % i
        with open(os.path.join(root, "MANY", name), "wb") as f:
            f.write(content(rng, 100 + i))
    return ["/"] + ["/" + d for d in dirs]


# ---------------------------------------------------------------- images

def make_fat(path, bits, size_kib, rng):
    """mkfs.fat, then mtools: a file deleted between two others leaves a
    hole that a later file fills, so that one chain is fragmented."""
    with open(path, "wb") as f:
        f.truncate(size_kib * 1024)
    extra = ["-s", "1"] if bits == 32 else []
    run(["mkfs.fat", "-F", str(bits), "-i", "12345678", "-n", "CORPUS"] + extra + [path])
    src = tempfile.mkdtemp(dir=os.path.dirname(path))
    dirs = host_tree(src, rng, long_names=True)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    for d in dirs[1:]:
        run(["mmd", "-i", path, "::" + d], env=env)
    for d in dirs:
        local = os.path.join(src, d.lstrip("/"))
        files = [os.path.join(local, n) for n in sorted(os.listdir(local))]
        files = [f for f in files if os.path.isfile(f)]
        if files:
            run(["mcopy", "-i", path] + files + ["::" + d.rstrip("/") + "/"], env=env)
    gap = os.path.join(src, "GAP.BIN")
    with open(gap, "wb") as f:
        f.write(content(rng, 20000))
    run(["mcopy", "-i", path, gap, "::/GAP.BIN"], env=env)
    run(["mcopy", "-i", path, gap, "::/AFTER.BIN"], env=env)
    run(["mdel", "-i", path, "::/GAP.BIN"], env=env)
    with open(gap, "wb") as f:
        f.write(content(rng, 60000))
    run(["mcopy", "-i", path, gap, "::/SPLIT.BIN"], env=env)
    shutil.rmtree(src)
    return dirs


def make_ext(path, kind, rng):
    """mke2fs -d from a host tree (a file of many one-block islands makes a
    depth-2 extent tree, a sparse one a depth-1 tree), then e2fsck -D,
    which gives the large directory its hashed index."""
    options = {
        "ext2": ["-t", "ext2", "-O", "none,ext_attr,filetype,sparse_super,dir_index,resize_inode"],
        "ext4": ["-t", "ext4", "-O", "none,ext_attr,filetype,extent,sparse_super,large_file,"
                 "huge_file,dir_index,flex_bg,dir_nlink,extra_isize"],
        "ext4csum": ["-t", "ext4", "-O", "none,ext_attr,filetype,extent,sparse_super,large_file,"
                     "huge_file,dir_index,flex_bg,metadata_csum,64bit"],
    }[kind]
    src = tempfile.mkdtemp(dir=os.path.dirname(path))
    dirs = host_tree(src, rng, long_names=True)
    with open(os.path.join(src, "ISLANDS"), "wb") as f:
        for i in range(400 if kind != "ext2" else 60):
            f.seek(2048 * i)
            f.write(content(rng, 1024))
    with open(os.path.join(src, "SPARSE"), "wb") as f:
        for i in range(12):
            f.seek(30000 * i)
            f.write(content(rng, 3000))
    os.symlink("DOCS/F0.BIN", os.path.join(src, "LINK"))
    os.symlink("/" + "x" * 100, os.path.join(src, "LONGLINK"))
    env = dict(os.environ, MKE2FS_CONFIG="/dev/null", E2FSPROGS_FAKE_TIME="1700000000")
    run(["mke2fs", "-q", "-F", "-b", "1024", "-I", "256", "-U", "6b33f586-a183-4383-921d-30da3fef2e5c"]
        + options + ["-d", src, path, "8192"], env=env)
    subprocess.run(["e2fsck", "-fyD", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=env)
    shutil.rmtree(src)
    return dirs


def make_ntfs(path):
    with open(path, "wb") as f:
        f.write(subprocess.run(["xz", "-dc", NTFS_PACKED], check=True, stdout=subprocess.PIPE).stdout)
    return ["/", "/deep", "/deep/one", "/big", "/case", "/links", "/links/other"]


# ---------------------------------------------------------------- regions
# Each finder gives {name: [(offset, length), ...]}: the byte ranges of one
# kind of structure, where targeted changes fall.

def fat_regions(data):
    bps = le(data, 11, 2)
    spc = data[13]
    reserved = le(data, 14, 2)
    fats = data[16]
    root_entries = le(data, 17, 2)
    fat_sectors = le(data, 22, 2) or le(data, 36, 4)
    fat_start = reserved * bps
    fat_bytes = fat_sectors * bps
    root_start = fat_start + fats * fat_bytes
    data_start = root_start + root_entries * 32
    cluster = bps * spc
    fat32 = root_entries == 0
    bits = 32 if fat32 else (12 if (len(data) - data_start) // cluster < 4085 else 16)

    def next_cluster(c):
        if bits == 32:
            return le(data, fat_start + 4 * c, 4) & 0x0FFFFFFF
        if bits == 16:
            return le(data, fat_start + 2 * c, 2)
        v = le(data, fat_start + c * 3 // 2, 2)
        return v >> 4 if c & 1 else v & 0xFFF

    end = {12: 0xFF8, 16: 0xFFF8, 32: 0x0FFFFFF8}[bits]

    def chain(c):
        out = []
        while 2 <= c < end and len(out) < 10000 and c not in out:
            out.append(c)
            c = next_cluster(c)
        return [(data_start + (x - 2) * cluster, cluster) for x in out]

    used_fat = max(64, min(fat_bytes, 4 * ((len(data) - data_start) // cluster + 2) * bits // 32))
    regions = {"boot": [(0, 90)], "fat": [(fat_start, used_fat)]}
    if fat32:
        regions["boot"].append((le(data, 48, 2) * bps, bps))   # FSInfo
        root = chain(le(data, 44, 4))
    else:
        root = [(root_start, root_entries * 32)]
    dirs = list(root)
    todo = list(root)
    while todo and len(dirs) < 200:
        start, length = todo.pop()
        for e in range(start, start + length, 32):
            entry = data[e:e + 32]
            if entry[0] in (0, 0xE5) or entry[11] == 0x0F or not entry[11] & 0x10:
                continue
            if entry[0:2] == b". " or entry[0:3] == b".. ":
                continue
            first = le(entry, 26, 2) | (le(entry, 20, 2) << 16 if fat32 else 0)
            for r in chain(first):
                if r not in dirs:
                    dirs.append(r)
                    todo.append(r)
    regions["directories"] = dirs
    return regions


def ntfs_regions(data):
    bps = le(data, 11, 2)
    cluster = bps * data[13]
    raw = struct.unpack_from("<b", data, 0x40)[0]
    record = raw * cluster if raw > 0 else 1 << -raw
    records, runlists, indexes = [], [], []
    for at in range(0, len(data) - record, bps):
        magic = data[at:at + 4]
        if magic == b"FILE" and at % record == 0:
            records.append((at, 0x40))
            attr = at + le(data, at + 0x14, 2)
            while at < attr < at + record - 16 and le(data, attr, 4) != 0xFFFFFFFF:
                length = le(data, attr + 4, 4)
                if length < 16 or attr + length > at + record:
                    break
                records.append((attr, 16))
                if data[attr + 8]:
                    runs = attr + le(data, attr + 0x20, 2)
                    runlists.append((runs, max(1, attr + length - runs)))
                attr += length
        elif magic == b"INDX":
            indexes.append((at, 0x60))
    return {"boot": [(0, 0x54)], "mft records": records, "runlists": runlists,
            "index records": indexes}


def ext_regions(path, data):
    block = 1024 << le(data, 1024 + 24, 4)
    desc_size = le(data, 1024 + 0xFE, 2) if le(data, 1024 + 0x60, 4) & 0x80 else 32
    ipg = le(data, 1024 + 40, 4)
    inode_size = le(data, 1024 + 88, 2) or 128
    gdt = (le(data, 1024 + 20, 4) + 1) * block

    def inode_at(n):
        group, index = divmod(n - 1, ipg)
        d = gdt + group * max(desc_size, 32)
        table = le(data, d + 8, 4) | (le(data, d + 0x28, 4) << 32 if desc_size >= 64 else 0)
        return table * block + index * inode_size

    def debugfs(request):
        return subprocess.run(["debugfs", "-R", request, path], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode("latin-1")

    def number(name):
        words = debugfs("stat " + name).split()
        return int(words[words.index("Inode:") + 1]) if "Inode:" in words else 0

    names = ["/", "/DOCS", "/MANY", "/ISLANDS", "/SPARSE", "/NOTES.TXT", "/LINK", "/LONGLINK",
             "/DOCS/DEEP", "/DOCS/DEEP/F1.BIN"]
    inodes = [(inode_at(n), inode_size) for n in map(number, names) if n]
    nodes = []
    for name in ("/ISLANDS", "/SPARSE"):
        lines = debugfs("ex " + name).splitlines()[1:]
        for line in lines:
            words = line.replace("/", " ").split()
            if len(words) > 6 and words[0] != words[1]:   # an index entry names a node
                nodes.append((int(words[7]) * block, 12 + 12 * 8))
    dir_blocks, hashed = [], []
    for name in ("/", "/DOCS", "/MANY", "/DOCS/DEEP"):
        found = [int(b) for b in debugfs("blocks " + name).split() if b.isdigit()]
        dir_blocks += [(b * block, block) for b in found[:3]]
        if name == "/MANY" and found:
            hashed.append((found[0] * block, 0x40))
            hashed += [(b * block, 16) for b in found[1:3]]
    return {"superblock": [(1024, 256)], "group descriptors": [(gdt, 4 * max(desc_size, 32))],
            "inodes": inodes, "extent nodes": nodes,
            "directory blocks": dir_blocks, "hashed index": hashed or dir_blocks[:1]}


# ---------------------------------------------------------------- damage

def used_ranges(data, step=4096):
    return [(at, step) for at in range(0, len(data), step) if data[at:at + step].strip(b"\0")]


def damage(rng, data, regions):
    """A list of (offset, bytes) changes and its description."""
    names = sorted(regions)
    if rng.random() < 0.25:
        kind = "random"
        pool = used_ranges(data)
        count = rng.randint(1, 12)
    else:
        kind = rng.choice(names)
        pool = regions[kind]
        count = rng.randint(1, 3)
    changes = []
    for _ in range(count):
        start, length = rng.choice(pool)
        offset = start + rng.randrange(max(1, length))
        how = rng.randrange(5)
        if how == 0:
            value = bytes([rng.getrandbits(8)])
        elif how == 1:
            value = bytes([data[offset] ^ (1 << rng.randrange(8))])
        else:
            width = rng.choice((2, 4))
            offset -= offset % width
            old = le(data, offset, width)
            top = (1 << (8 * width)) - 1
            number = rng.choice((0, top, top >> 1, (old + 1) & top, (old - 1) & top,
                                 rng.getrandbits(8 * width), old * 2 & top))
            value = number.to_bytes(width, "little")
        changes.append((offset, value))
    return kind, changes


# ---------------------------------------------------------------- runs

def sparse_copy(source, target):
    with open(source, "rb") as f, open(target, "wb") as g:
        while True:
            chunk = f.read(65536)
            if not chunk:
                break
            if chunk.strip(b"\0"):
                g.write(chunk)
            else:
                g.seek(len(chunk), 1)
        g.truncate(f.tell())


def run_program(args, directory, command, timeout):
    env = dict(os.environ, **SANITIZER_ENV)
    try:
        done = subprocess.run([args.fence, args.program, "-cui", "-term", "no"] + command,
                              cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout, env=env)
    except subprocess.TimeoutExpired as e:
        return "hang", (e.output or b"").decode("latin-1")
    output = done.stdout.decode("latin-1")
    if done.returncode == FENCE_MISSING and "run not fenced" in output:
        return "unfenced", output
    if done.returncode < 0 or any(mark in output for mark in CRASH_MARKS):
        return "crash", output
    return "status %d" % done.returncode, output


def one_case(args, case):
    """Explores and saves one damaged copy; the copy and the outputs stay
    when a run failed."""
    name, filesystem, dirs, base, number, kind, changes = case
    directory = os.path.join(args.work, "runs", "%s-%03d" % (name, number))
    os.makedirs(os.path.join(directory, "out"))
    image = os.path.join(directory, "image.img")
    sparse_copy(base, image)
    with open(image, "r+b") as f:
        for offset, value in changes:
            f.seek(offset)
            f.write(value)
    script = os.path.join(directory, "explore.txt")
    with open(script, "w") as f:
        f.write("onerror continue\n")
        for d in dirs:
            f.write("edir %s\n" % d)
        f.write("ecp -r -f -asc / %s\n" % os.path.join(directory, "out"))
    with open(os.path.join(directory, "explore.opt"), "w") as f:
        f.write("raw_file=%s\nexplore_script=%s\nquit=yes\n" % (image, script))
    with open(os.path.join(directory, "save.opt"), "w") as f:
        f.write("raw_file=%s\nfilesystem=%s\nfile=%s\nautomatic_naming=yes\nquit=yes\n"
                % (image, filesystem, os.path.join(directory, "set.000")))
    with open(os.path.join(directory, "check.opt"), "w") as f:
        f.write("file=%s\nautomatic_naming=yes\nquit=yes\n" % os.path.join(directory, "set.000"))
    with open(os.path.join(directory, "restore.opt"), "w") as f:
        f.write("file=%s\nautomatic_naming=yes\nnew_raw_file=%s\nquit=yes\n"
                % (os.path.join(directory, "set.000"), os.path.join(directory, "restored.img")))
    results = []
    for action, options in (("-e", "explore.opt"), ("-s", "save.opt")):
        outcome, output = run_program(args, directory, [action, "-f", options], args.timeout)
        results.append((action, outcome, output))
    if results[-1][1] == "status 0":
        verdicts = []
        for action, options in (("-t", "check.opt"), ("-r", "restore.opt")):
            outcome, output = run_program(args, directory, [action, "-f", options], args.timeout)
            results.append((action, outcome, output))
            verdicts.append(outcome == "status 0")
        if verdicts[0] != verdicts[1] and results[-1][1].startswith("status"):
            results.append(("-t/-r", "verdicts differ", ""))
    failed = any(o in ("crash", "hang", "unfenced", "verdicts differ") for _, o, _ in results)
    if failed:
        with open(os.path.join(directory, "damage.txt"), "w") as f:
            f.write("%s: %s\n" % (name, kind))
            for offset, value in changes:
                f.write("%#x: %s\n" % (offset, value.hex()))
            for action, outcome, output in results:
                f.write("\n== %s: %s\n%s" % (action, outcome, output))
        for leftover in os.listdir(directory):
            if leftover.startswith("set.") or leftover == "restored.img":
                os.remove(os.path.join(directory, leftover))
        shutil.rmtree(os.path.join(directory, "out"), ignore_errors=True)
    else:
        shutil.rmtree(directory)
    return name, number, kind, [(a, o) for a, o, _ in results]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--fence", required=True)
    parser.add_argument("--work")
    parser.add_argument("--per-image", type=int, default=25)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--images", default="fat12,fat16,fat32,ntfs,ext2,ext4,ext4csum")
    args = parser.parse_args()
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing or not os.path.exists(NTFS_PACKED):
        print("hostile corpus: missing %s" % ", ".join(missing or [NTFS_PACKED]))
        return 77
    args.program = os.path.abspath(args.program)
    args.fence = os.path.abspath(args.fence)
    own_work = args.work is None
    args.work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="tarvelkit-corpus."))
    os.makedirs(os.path.join(args.work, "base"), exist_ok=True)
    os.makedirs(os.path.join(args.work, "runs"), exist_ok=True)
    rng = random.Random(args.seed)
    cases = []
    for name in args.images.split(","):
        base = os.path.join(args.work, "base", name + ".img")
        if name.startswith("fat"):
            bits = int(name[3:])
            dirs = make_fat(base, bits, {12: 1440, 16: 16384, 32: 34816}[bits], rng)
            filesystem = name
        elif name == "ntfs":
            dirs = make_ntfs(base)
            filesystem = "ntfs"
        else:
            dirs = make_ext(base, name, rng)
            filesystem = "ext2"
        with open(base, "rb") as f:
            data = f.read()
        if name.startswith("fat"):
            regions = fat_regions(data)
        elif name == "ntfs":
            regions = ntfs_regions(data)
        else:
            regions = ext_regions(base, data)
        regions = {k: v for k, v in regions.items() if v}
        for number in range(args.per_image):
            kind, changes = damage(rng, data, regions)
            cases.append((name, filesystem, dirs, base, number, kind, changes))
    tally = {}
    failures = []
    unfenced = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for name, number, kind, results in pool.map(lambda c: one_case(args, c), cases):
            for action, outcome in results:
                key = (name, action, outcome)
                tally[key] = tally.get(key, 0) + 1
                if outcome == "unfenced":
                    unfenced.append(name)
                elif outcome in ("crash", "hang", "verdicts differ"):
                    failures.append("%s-%03d (%s) %s: %s" % (name, number, kind, action, outcome))
    runs = sum(count for (_, action, _), count in tally.items() if action != "-t/-r")
    print("hostile corpus: %d damaged copies, %d program runs (seed %d)"
          % (len(cases), runs, args.seed))
    for key in sorted(tally):
        print("  %-9s %s  %-12s %d" % (key[0], key[1], key[2], tally[key]))
    if unfenced:
        # As the whole-program tests do, a machine that cannot fence the
        # program skips the runs rather than start it unfenced.
        print("hostile corpus: the program could not be fenced here; runs skipped")
        return 77
    for line in failures:
        print("FAILED " + line)
    if failures:
        print("failing copies and outputs kept in %s/runs" % args.work)
    elif own_work:
        shutil.rmtree(args.work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
