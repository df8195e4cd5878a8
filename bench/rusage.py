#!/usr/bin/env python3
"""Runs one command and prints what it cost: "wall cpu peak_kb", wall and CPU time (user +
system) in seconds to the microsecond, and its peak resident memory in KB. GNU time gives
CPU time in hundredths of a second, too coarse for runs of a tenth of a second.

    rusage.py OUT command [arguments...]

The command's standard output goes to OUT; its error output is dropped.
"""
import os
import subprocess
import sys
import time


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], "wb") as out:
        start = time.monotonic()
        child = subprocess.Popen(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    child.returncode = 0  # reaped above
    print(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {usage.ru_maxrss}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
