#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments, over and over, and checks the save each time.

Each round starts `tickettown sim --autopilot` on one shared save (so progress piles up round
after round), kills it with kill -9 after a random 0.05 to 2 seconds, and then checks with a fresh
process that:
  - the save opens at once: its lock went with the killed process, and nothing is kept aside
    (no warning, no .corrupt-N file: SQLite's own check and every row's checksum pass);
  - nothing bought was lost: every unlocked flag and stage counter is still there, never lower.
Every few rounds the save starts afresh, so the first seconds of a new game are hit as well.

Usage: tools/kill_restarts.py [--rounds N] [--seed S] [--program build/tickettown] [--keep DIR]
Prints one line per round and a closing 'N passed, N failed' line; exits 1 on any failure.
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def bought(store):
    """What a restart must never lose: unlocked flags, and stage counters with their values."""
    return {k: v for k, v in store.items() if k.endswith("Unlocked") or k.startswith("Currentobject")}


def read_save(program, save):
    """The save as a fresh process reads it: (store, problem or None)."""
    r = subprocess.run([program, "sim", "--seconds", "0.02", "--json", "--save", save],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stderr.strip():
        return None, f"reading it back failed (exit {r.returncode}): {r.stderr.strip()}"
    return json.loads(r.stdout)["store"], None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "tickettown"))
    ap.add_argument("--keep", help="folder for the saves (default: a temporary one, removed at the end)")
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"{args.program} is not built (cmake --build build)")

    rng = random.Random(args.seed)
    folder = args.keep or tempfile.mkdtemp(prefix="tt-kill-")
    os.makedirs(folder, exist_ok=True)
    save = os.path.join(folder, "progress.db")
    passed = failed = 0
    last = {}
    try:
        for round_no in range(1, args.rounds + 1):
            fresh = round_no % 10 == 1
            if fresh:
                for name in os.listdir(folder):
                    if name.startswith("progress.db"):
                        os.remove(os.path.join(folder, name))
                last = {}
            wait = rng.uniform(0.05, 2.0)
            game = subprocess.Popen([args.program, "sim", "--seconds", "100000", "--autopilot",
                                     "--seed", str(rng.randrange(1, 1 << 30)), "--save", save],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(wait)
            game.send_signal(signal.SIGKILL)
            _, err = game.communicate()
            problems = []
            if game.returncode != -signal.SIGKILL:
                problems.append(f"the game ended by itself before the kill (exit {game.returncode}): {err.decode().strip()}")
            store, problem = read_save(args.program, save)
            if problem:
                problems.append(problem)
            aside = [n for n in os.listdir(folder) if ".corrupt-" in n]
            if aside:
                problems.append("kept aside as unreadable: " + ", ".join(aside))
            if store is not None:
                now = bought(store)
                lost = [k for k, v in last.items() if k not in now or now[k] < v]
                if lost:
                    problems.append("lost what was bought: " + ", ".join(sorted(lost)))
                last = now
            status = "ok" if not problems else "FAILED"
            wallet = store.get("totaldollar", 0) if store else "?"
            print(f"round {round_no:3d}: killed after {wait:4.2f} s{' (fresh save)' if fresh else ''}: "
                  f"{status}, wallet {wallet}, {len(last)} things bought" +
                  "".join("\n    " + p for p in problems))
            if problems:
                failed += 1
            else:
                passed += 1
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
