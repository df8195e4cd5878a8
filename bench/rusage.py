#!/usr/bin/env python3
"""Runs one command and prints what it cost: "wall cpu peak_kb", wall and CPU time (user +
system) in seconds to the microsecond, and its peak resident memory in KB. GNU time gives
CPU time in hundredths of a second, too coarse for runs of a tenth of a second.

    rusage.py OUT command [arguments...]

The command's standard output goes to OUT; its error output is dropped.
"""
import os
import sys
import time


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # posix_spawn starts the command without copying this interpreter's memory first, so
    # what the command is charged with is the command's own.
    out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    null = os.open(os.devnull, os.O_WRONLY)
    start = time.monotonic()
    pid = os.posix_spawnp(sys.argv[2], sys.argv[2:], os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, out, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, _, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    os.close(out)
    os.close(null)
    print(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {usage.ru_maxrss}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
