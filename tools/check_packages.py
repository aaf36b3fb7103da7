#!/usr/bin/env python3
"""Fails when the build or a test uses something from a Debian package that debian-packages.txt
does not bring in, naming the package and what needs it. Run it after a build (.ci/run does).

What it looks at, and finds the owning package of with dpkg's own file lists (as `dpkg -S` does):
  - every find_* / pkg_check_modules line of the CMake files: it must name its package in a
    "# Debian: PACKAGE" comment, and that package must be brought in;
  - what the configured build found (compilers, libraries, package config files: CMakeCache.txt),
    every header the native, browser and fuzz builds compiled (ninja's dependency logs) and the
    shared libraries the program loads;
  - every program the tools and tests start (`command -v NAME`, `for tool in ...` lists, and the
    few they start directly, below), and the system files the tools name (/usr/share/...).
A package counts as brought in when the list names it, when a listed package depends on it
(Depends / Pre-Depends, followed all the way down; of "a | b" only a, which apt picks on a fresh
machine), or when it is part of the base system.

Usage: tools/check_packages.py [-v] [BUILD_DIR]      (default: build; -v lists each package's first use)
"""
import collections
import glob
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST = os.path.join(ROOT, "debian-packages.txt")

# Programs started without a `command -v` probe in front of them: the build tools, the fuzz
# compilers, what xvfb-run itself starts, and the formatter .clang-format is written for.
STARTED_DIRECTLY = ["cmake", "ninja", "xvfb-run", "Xvfb", "xauth", "chromium", "node", "npm", "em++",
                    "python3", "gzip", "clang-14", "clang++-14", "clang-format-14", "dpkg-query"]
# Compiler runtimes that sanitizer and fuzz builds link (not visible in any dependency log).
RUNTIME_FILES = [("clang-14", "libclang_rt.fuzzer-x86_64.a"), ("clang-14", "libclang_rt.asan-x86_64.a"),
                 ("clang-14", "libclang_rt.ubsan_standalone-x86_64.a"), ("g++", "libasan.so"),
                 ("g++", "libubsan.so")]
CMAKE_FIND = re.compile(r"^\s*(find_package|pkg_check_modules|pkg_search_module|find_path|find_library|find_program)\s*\(")


def fail(msg):
    print("package check: " + msg, file=sys.stderr)
    sys.exit(2)


def read_list():
    listed = {}  # package -> "debian-packages.txt:LINE"
    with open(LIST) as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                fail(f"{LIST}:{n}: expected 'need: package ...', got '{line}'")
            for p in line.split(":", 1)[1].split():
                listed[p] = f"debian-packages.txt:{n}"
    return listed


def installed_packages():
    """name -> (depends, provides, base) for every installed package."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${Status}\t${Essential}\t${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n"],
                         capture_output=True, text=True, check=True).stdout
    pkgs = {}
    for row in out.splitlines():
        name, status, essential, priority, depends, provides = row.split("\t")
        if not status.endswith("installed") or "not-installed" in status or "config-files" in status:
            continue
        deps = [alt.split("|")[0].strip().split()[0].split(":")[0] for alt in depends.split(",") if alt.strip()]
        prov = [p.strip().split()[0] for p in provides.split(",") if p.strip()]
        pkgs[name] = (deps, prov, essential == "yes" or priority == "required")
    return pkgs


def brought_in(listed, pkgs):
    """Every installed package the list brings, with the listed package that brings it."""
    providers = {}
    for name, (_, prov, _) in pkgs.items():
        for p in prov:
            providers.setdefault(p, []).append(name)
    by = {}
    # Breadth first from the list, so each package is credited to the listed one nearest it.
    todo = collections.deque([(p, p) for p in listed if p in pkgs])
    todo += [(p, "the base system") for p, (_, _, base) in pkgs.items() if base]
    while todo:
        p, source = todo.popleft()
        if p in by:
            continue
        by[p] = source
        for dep in pkgs[p][0]:
            for real in ([dep] if dep in pkgs else []) + providers.get(dep, []):
                if real not in by:
                    todo.append((real, source))
    return by


def file_owners():
    """path -> package, from dpkg's lists (with /bin and /usr/bin the same place on merged /usr)."""
    owners = {}
    for lst in glob.glob("/var/lib/dpkg/info/*.list"):
        pkg = os.path.basename(lst)[:-5].split(":")[0]
        with open(lst, errors="replace") as f:
            for line in f:
                owners.setdefault(line.rstrip("\n"), pkg)
    return owners


def owner_of(path, owners):
    """The package owning path, trying each hop of a symlink chain and the merged-/usr twin."""
    seen = set()
    while path and path not in seen:
        seen.add(path)
        for p in (path, path[4:] if path.startswith("/usr/") else "/usr" + path):
            if p in owners:
                return owners[p]
        if not os.path.islink(path):
            break
        path = os.path.normpath(os.path.join(os.path.dirname(path), os.readlink(path)))
    real = os.path.realpath(path)
    return owners.get(real) if real != path else None


def project_files(*folders):
    """Files of the source tree under the given folders (relative paths), build folders left out."""
    out = []
    for folder in folders:
        for d, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs[:] = sorted(x for x in dirs if not x.startswith(("build", ".git", "node_modules")))
            out += [os.path.relpath(os.path.join(d, f), ROOT) for f in sorted(files)]
    return out


def programs_started():
    """Programs the tools, tests and CI probe for or start: name -> where it is named."""
    found = {}
    files = [f for f in project_files("tools", "tests", ".ci")
             if (f.endswith((".sh", ".cpp", ".cjs", ".py")) or f == ".ci/run") and f != "tools/check_packages.py"]
    for rel in files:
        with open(os.path.join(ROOT, rel), errors="replace") as f:
            for n, line in enumerate(f, 1):
                names = re.findall(r"command -v ([A-Za-z][\w.+-]*)", line)
                m = re.search(r"\bfor tool in ([^;]+); do", line)
                if m:
                    names += m.group(1).split()
                for name in names:
                    found.setdefault(name, f"{rel}:{n}")
    for name in STARTED_DIRECTLY:
        found.setdefault(name, "tools/check_packages.py")
    return found


def cmake_files():
    return [f for f in project_files(".") if os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake")]


def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    args = [a for a in args if a != "-v"]
    build = os.path.abspath(args[0] if args else os.path.join(ROOT, "build"))
    cache = os.path.join(build, "CMakeCache.txt")
    if not os.path.isfile(cache):
        fail(f"no configured build in {build} (run tools/test.sh first)")
    listed = read_list()
    pkgs = installed_packages()
    by = brought_in(listed, pkgs)
    owners = file_owners()
    problems = []  # (package or None, what, where)
    uses = {}  # package -> [(what, where)]

    for p, where in sorted(listed.items()):
        if p not in pkgs and not (p == "npm" and shutil.which("npm")):
            problems.append((None, f"{p} is listed but not installed here (tools/deps.sh installs it)", where))

    def use(path, what, where):
        pkg = owner_of(path, owners)
        if pkg is None:
            if path.startswith(("/usr/", "/opt/")):
                problems.append((None, f"{what} {path} comes from no Debian package", where))
            return
        uses.setdefault(pkg, []).append((f"{what} {path}", where))

    # The CMake files: each find_* names its package, and the list must bring that package.
    for rel in cmake_files():
        with open(os.path.join(ROOT, rel)) as f:
            for n, line in enumerate(f, 1):
                m = CMAKE_FIND.match(line)
                if not m:
                    continue
                call = line.split("#", 1)[0].strip()
                named = re.search(r"#\s*Debian:\s*(.+)$", line)
                if not named:
                    problems.append((None, f"{call} names no Debian package: add '# Debian: PACKAGE' to the line",
                                     f"{rel}:{n}"))
                    continue
                for p in named.group(1).split():
                    if p not in pkgs:
                        problems.append((None, f"{call} names {p}, which is not installed here", f"{rel}:{n}"))
                    else:
                        uses.setdefault(p, []).append((call, f"{rel}:{n}"))

    # What the configured build found.
    with open(cache) as f:
        for line in f:
            m = re.match(r"^([A-Za-z_0-9]+):(FILEPATH|PATH)=(/.+)$", line.strip())
            if not m or m.group(1).startswith("CMAKE_INSTALL"):
                continue
            name, kind, value = m.groups()
            if kind == "FILEPATH" and os.path.isfile(value):
                use(value, name, "CMakeCache.txt")
            elif name.endswith("_DIR") and os.path.isdir(value):
                for cfg in glob.glob(os.path.join(value, "*[Cc]onfig.cmake")):
                    use(cfg, name, "CMakeCache.txt")

    # Every header a build compiled: the native build, the browser builds, the fuzz build.
    ninja_dirs = [build] + glob.glob(os.path.join(build, "web*.obj")) + [os.path.join(ROOT, "build-fuzz")]
    for d in ninja_dirs:
        if not os.path.isfile(os.path.join(d, "build.ninja")):
            continue
        deps = subprocess.run(["ninja", "-C", d, "-t", "deps"], capture_output=True, text=True).stdout
        for path in sorted({l.strip() for l in deps.splitlines() if l.startswith("    /")}):
            real = os.path.realpath(path)
            if real.startswith(ROOT + "/") or real.startswith(build + "/"):
                continue
            use(real if not path.startswith("/usr/") else path, "header", os.path.relpath(d, ROOT))

    # Shared libraries the program loads.
    program = os.path.join(build, "tickettown")
    if os.path.isfile(program):
        ldd = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
        for lib in re.findall(r"=> (/\S+)", ldd):
            use(lib, "library", "build/tickettown")

    # Programs the tools and tests start.
    for name, where in sorted(programs_started().items()):
        path = shutil.which(name)
        # A program from outside Debian (pyenv, a hand install) stands in front of the Debian one
        # on some machines; the Debian one is what a fresh machine gets.
        if path and owner_of(path, owners) is None:
            path = next((p for p in (f"/usr/bin/{name}", f"/usr/sbin/{name}", f"/bin/{name}")
                         if os.path.exists(p) and owner_of(p, owners)), path)
        if not path:
            problems.append((None, f"program {name} is not installed here", where))
        else:
            use(path, "program", where)

    # Sanitizer and fuzzer runtimes.
    for compiler, lib in RUNTIME_FILES:
        if not shutil.which(compiler):
            continue
        path = subprocess.run([compiler, f"-print-file-name={lib}"], capture_output=True, text=True).stdout.strip()
        if os.path.isabs(path) and os.path.exists(path):
            use(path, f"{compiler} runtime", "tools/check_packages.py")
        else:
            problems.append((None, f"{compiler} has no {lib} here", "tools/check_packages.py"))

    # System files the tools name (fonts and the like).
    for rel in [f for f in project_files("tools", "tests", ".ci") if f.endswith(".sh") or f == ".ci/run"]:
        with open(os.path.join(ROOT, rel), errors="replace") as f:
            for n, line in enumerate(f, 1):
                for path in re.findall(r"/usr/share/[\w./+-]+\.\w+", line):
                    if os.path.isfile(path):
                        use(path, "file", f"{rel}:{n}")

    for pkg, what in sorted(uses.items()):
        what.sort(key=lambda w: w[1] == "tools/check_packages.py")  # a use in the project's own files first
        if verbose:
            print(f"{pkg:28} {what[0][0]} ({what[0][1]}; {len(what)} uses; brought in by {by.get(pkg, 'NOTHING')})")
        if pkg not in by:
            first, where = what[0]
            more = f" (and {len(what) - 1} more)" if len(what) > 1 else ""
            problems.append((pkg, f"debian-packages.txt lacks {pkg}: {first} needs it{more}; add it to the line "
                                  "of the need it serves", where))

    for _, msg, where in problems:
        print(f"package check: {where}: {msg}", file=sys.stderr)
    if problems:
        print(f"package check: FAILED ({len(problems)} problem{'s' if len(problems) > 1 else ''})", file=sys.stderr)
        return 1
    print(f"package check: {len(uses)} Debian packages used by the build, tests and tools; "
          f"the {len(listed)} listed bring them all in")
    return 0


if __name__ == "__main__":
    sys.exit(main())
