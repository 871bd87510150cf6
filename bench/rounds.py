"""Interleaved rounds: a timer whose ratios a busy, shared machine cannot flip.

Each round times every contender once, in an order shuffled afresh for that round, so
a slow stretch of the machine (another build, a frequency drop) falls on all contenders
of a round alike instead of on whichever happened to run then. A claim is then the
median of the per-round ratios between two contenders, shown with its spread: a noisy
or two-cluster sample of one contender moves a few rounds, not the median.

Times are the calling thread's CPU time (time.thread_time_ns), so the time other
processes take from this one is not counted; a contender that runs on several threads
is timed by the wall clock instead (clock=time.perf_counter_ns), the one clock in which
its threads' work overlaps. The garbage collector is off while a contender is timed, as
timeit does, and each contender runs once untimed first.

    times = run_rounds({"quiva": lambda: ..., "peer": lambda: ...})
    spread = ratio(times, "quiva", "peer")   # peer's time / quiva's time, per round

A contender may be a batch (one call running a whole input list); the caller divides
the per-call seconds by the batch size.
"""

import gc
import random
import statistics
import time
from typing import Callable, Dict, List, NamedTuple

__all__ = ["Spread", "run_rounds", "ratio", "calibrate", "quartiles"]


class Spread(NamedTuple):
    """The median of per-round ratios, and their lower and upper quartiles."""

    median: float
    low: float
    high: float

    def __str__(self):
        return f"{self.median:.3g} ({self.low:.3g}-{self.high:.3g})"


Clock = Callable[[], int]


def _timed(function: Callable[[], object], loops: int, clock: Clock = time.thread_time_ns) -> int:
    """Nanoseconds of `clock` (this thread's CPU time) for `loops` calls of `function`."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        iterations = range(loops)
        start = clock()
        for _ in iterations:
            function()
        return clock() - start
    finally:
        if enabled:
            gc.enable()


def calibrate(function: Callable[[], object], min_time: float, clock: Clock = time.thread_time_ns) -> int:
    """The smallest power of two of calls that takes at least `min_time` seconds."""
    function()  # warm up: first-call caches, lazy imports
    loops = 1
    while True:
        if _timed(function, loops, clock) >= min_time * 1e9 or loops >= 1 << 40:
            return loops
        loops *= 2


def run_rounds(
    contenders: Dict[str, Callable[[], object]],
    *,
    rounds: int = 21,
    min_time: float = 0.02,
    seed: int = 0,
    clock: Clock = time.thread_time_ns,
) -> Dict[str, List[float]]:
    """Seconds per call of each contender, one entry per round.

    The loop count of each contender is calibrated once, so that one timing lasts at
    least `min_time` seconds of CPU time, and kept for every round: rounds differ only
    by what the machine did meanwhile. Within a round the contenders run one after the
    other in an order drawn from `seed`, different each round.
    """
    if rounds < 1:
        raise ValueError("rounds must be at least 1")
    names = list(contenders)
    loops = {name: calibrate(contenders[name], min_time, clock) for name in names}
    rng = random.Random(seed)
    times: Dict[str, List[float]] = {name: [] for name in names}
    for _ in range(rounds):
        order = names[:]
        rng.shuffle(order)
        for name in order:
            elapsed = _timed(contenders[name], loops[name], clock)
            times[name].append(elapsed / 1e9 / loops[name])
    return times


def quartiles(values: List[float]) -> Spread:
    ordered = sorted(values)
    if len(ordered) == 1:
        return Spread(ordered[0], ordered[0], ordered[0])
    low, median, high = statistics.quantiles(ordered, n=4, method="inclusive")
    return Spread(median, low, high)


def ratio(times: Dict[str, List[float]], base: str, other: str) -> Spread:
    """Median and quartiles of `other / base` taken round by round.

    A ratio above 1 means `other` took longer than `base`. Taking the ratio within a
    round first, and the median after, keeps a slow round from pairing one contender's
    slow sample with the other's fast one.
    """
    pairs = list(zip(times[base], times[other]))
    if not pairs:
        raise ValueError("no rounds to compare")
    return quartiles([b / a if a > 0 else float("inf") for a, b in pairs])
