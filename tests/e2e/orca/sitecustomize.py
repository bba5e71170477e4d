"""Python loads this at start-up when its folder is on PYTHONPATH (the Orca
test puts it there for Orca alone). Orca writes its debug file block-buffered,
so a reader would see what it said only in lumps, long after; this makes the
one file named by QINGYOU_ORCA_DEBUG_FILE line-buffered and leaves every other
open() as it was."""

import builtins
import os

_WANTED = os.environ.get("QINGYOU_ORCA_DEBUG_FILE")

if _WANTED:
    _open = builtins.open

    def _open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
        if (buffering == -1 and "b" not in mode and isinstance(file, (str, os.PathLike))
                and os.path.abspath(file) == os.path.abspath(_WANTED)):
            buffering = 1
        return _open(file, mode, buffering, *args, **kwargs)

    builtins.open = _open_line_buffered
