"""What the command line's benchmarks share: their options, the environment their
processes run in, and the interleaved rounds that time whole processes.

    with setup(__doc__, rounds=5, scratch="quiva-cli-bench-") as (args, env):
        cpu, wall, outputs = measure(commands, args.rounds, env)

Each process is timed by its own CPU time (user + system, all its threads, from wait4),
so what other processes take from this machine is not counted, and also by the wall
clock; the order of the contenders is shuffled afresh each round.
"""

import argparse
import os
import random
import subprocess
import sys
import time
from contextlib import contextmanager
from pathlib import Path
from typing import Any, Callable, Dict, Iterator, Optional, Tuple

HERE = Path(__file__).resolve().parent


@contextmanager
def setup(doc: str, rounds: int, scratch: str,
          more: Optional[Callable[[argparse.ArgumentParser], None]] = None) -> Iterator[Tuple[argparse.Namespace, dict]]:
    """The parsed options (--rows, --rounds, --module-dir, --data-dir, --quick, and those
    `more` adds) and the processes' environment, with the build's modules first on
    PYTHONPATH when --module-dir is given. --quick takes 100,000 rows and one round in a
    temporary directory (named from `scratch`), removed once the benchmark has run."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--module-dir", help="a build directory holding quiva and _quiva_columns")
    parser.add_argument("--data-dir", default=str(HERE / "_build" / "cli"))
    if more is not None:
        more(parser)
    parser.add_argument("--quick", action="store_true", help="100,000 rows, one round, in a temporary directory")
    args = parser.parse_args()
    if args.quick:
        import tempfile

        args.rows, args.rounds = 100_000, 1
        args.data_dir = tempfile.mkdtemp(prefix=scratch)
    env = dict(os.environ)
    if args.module_dir:
        paths = [str(Path(args.module_dir).resolve()), str(HERE.parent / "python")]
        env["PYTHONPATH"] = os.pathsep.join(paths + [env.get("PYTHONPATH", "")]).rstrip(os.pathsep)
    yield args, env
    if args.quick:
        import shutil

        shutil.rmtree(args.data_dir)


def run_once(command: list, env: dict) -> Tuple[bytes, Any]:
    """The standard output of one process (it must succeed) and its resource use, from
    wait4: its own CPU time (all threads) and peak resident memory."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # What these processes print is a line or a small table: read whole before the wait.
    out = process.stdout.read()  # type: ignore[union-attr]
    err = process.stderr.read()  # type: ignore[union-attr]
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    process.stdout.close()  # type: ignore[union-attr]
    process.stderr.close()  # type: ignore[union-attr]
    if process.returncode != 0:
        raise SystemExit(f"failed: {' '.join(map(str, command))}\n{err.decode()}")
    return out, usage


def measure(commands: Dict[str, list], rounds: int, env: dict, seed: int = 0,
            rss: Optional[Dict[str, list]] = None) -> tuple:
    """Per contender, the CPU and wall seconds of each round, and its last output; with
    `rss`, each round's peak resident memory (MiB) is added to it too."""
    cpu: Dict[str, list] = {name: [] for name in commands}
    wall: Dict[str, list] = {name: [] for name in commands}
    outputs = {}
    rng = random.Random(seed)
    for _ in range(rounds):
        order = list(commands)
        rng.shuffle(order)
        for name in order:
            start = time.perf_counter()
            outputs[name], usage = run_once(commands[name], env)
            wall[name].append(time.perf_counter() - start)
            cpu[name].append(usage.ru_utime + usage.ru_stime)
            if rss is not None:
                rss.setdefault(name, []).append(usage.ru_maxrss / 1024)
    return cpu, wall, outputs
