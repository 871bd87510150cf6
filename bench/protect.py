"""Pseudonyms and tokens of CPFs: quiva_extra's FF1 pseudonyms and HMAC tokens, whole
columns and one value at a time, beside what a user would otherwise run.

Inputs: CPFs drawn with quiva.cpf_generate (it takes no seed: one list per run, every
contender on the same list), bare and formatted, and one 16-byte key (AES-128).

Contenders for the pseudonyms, in the same rounds:
  - quiva_columns.pseudonymize(list, "cpf", key=...), its batch quiva_extra._pseudonyms
    alone (one AES key schedule per call), and a loop of quiva_extra.pseudonymize;
  - FF1 in Python over the `cryptography` package's AES (ECB as the block cipher, CBC-MAC
    as the PRF) on the CPF's 9-digit body, the check digits computed again with
    quiva.cpf_compute_check_digits: one value at a time, as a function a user would
    write, with what is the same for every value (P's block, the tweak's blocks) enciphered
    once; and the same rounds for a whole column with NumPy, one AES call per round for
    every row (fixed-width input only, the check digits computed in NumPy). Before any
    timing both are checked against the nine published FF1 samples and against quiva's
    pseudonyms of every input;
  - the `ff3` package (FF3-1, a different cipher: no agreement to check) on the 9-digit
    bodies, radix 10, with no check digits and no cycle-walking;
  - the floor: quiva_columns.cpf_is_valid(list) for the column (one call that reads every
    row and answers a list) and a loop of quiva.cpf_is_valid for the loops (entering quiva
    and reading the value, once per row).
Tokens: quiva_columns.token(list, key=...), a loop of quiva_extra.token, and the
standard library's hmac.new(key, v.encode(), hashlib.sha256).hexdigest()[:16] and its
one-shot hmac.digest(key, v.encode(), "sha256").hex()[:16], on the bare CPFs.

Contenders run interleaved, in rounds, in shuffled order (bench/rounds.py); a ratio is
the median of per-round ratios contender ÷ quiva with its quartiles, and quiva's
values/s come from the same rounds (bench/README.md, Method). Beside the timings, not
timed: the pseudonyms of 1,000,000 CPFs (standard mode: 10,000,000 too) are all valid
and distinct and reidentify gives each one back.

    python3 bench/protect.py [--quick] [--module-dir BUILD_DIR] [--write]

--module-dir puts a build holding quiva and quiva_extra first on the path, the package
sources after it; --write puts the tables into bench/README.md between its protect markers.
"""
from __future__ import annotations

import argparse
import hashlib
import hmac
import os
import pathlib
import platform
import random
import sys
import time
from importlib.metadata import version
from typing import Callable, Dict, List, Tuple

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
if "--module-dir" in sys.argv[:-1]:
    sys.path.insert(0, os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1]))
    sys.path.insert(1, str(HERE.parent / "python"))

import numpy as np  # noqa: E402
import quiva  # noqa: E402
import quiva_columns as qc  # noqa: E402
import quiva_extra as qx  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402
from ff3 import FF3Cipher  # noqa: E402
from rounds import Spread, quartiles, run_rounds  # noqa: E402

SEED = 20261219
MARK_BEGIN = "<!-- protect:begin -->"
MARK_END = "<!-- protect:end -->"
PSEUDONYM_TARGET = 1e6  # CPFs pseudonymised per second, one core
TOKEN_TARGET = 5e6  # tokens per second, one core
REPDIGIT = 111_111_111  # a 9-digit body of one digit repeated is a multiple of it

# --- FF1 in Python ----------------------------------------------------------------------

ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz"


class FF1:
    """FF1 over AES for numerals of one radix and one length n, under one key and tweak.

    Numeral strings are kept as their integers (NUM_radix): the halves A and B, and
    NUM_radix(B) as b bytes in Q. P, the tweak's blocks of Q and the zeros before the
    round number are the same for every value, so the CBC-MAC is chained through them
    once here: a round is then one AES block, K[i] ^ B enciphered.
    """

    def __init__(self, key: bytes, tweak: bytes, radix: int, n: int):
        self.encryptor = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
        self.radix, self.n = radix, n
        self.u = u = n // 2
        self.v = v = n - u
        self.b = b = ((radix ** v - 1).bit_length() + 7) // 8  # ceil(ceil(v*log2(radix))/8)
        self.d = 4 * ((b + 3) // 4) + 4
        if b >= 16:
            raise ValueError("NUM_radix(B) longer than one block: not needed for CPFs")
        t = len(tweak)
        P = bytes([1, 2, 1]) + radix.to_bytes(3, "big") + bytes([10, u % 256]) + n.to_bytes(4, "big") \
            + t.to_bytes(4, "big")
        Q_fixed = tweak + bytes((-t - b - 1) % 16)  # Q before [i] and NUM_radix(B)
        state = self._ciph(P)
        head_len = len(Q_fixed) - (16 - 1 - b)  # the blocks of Q before its last
        for at in range(0, head_len, 16):
            state = self._ciph(bytes(x ^ y for x, y in zip(state, Q_fixed[at:at + 16])))
        last_head = Q_fixed[head_len:]
        self.K = [int.from_bytes(state, "big") ^ int.from_bytes(last_head + bytes([i]) + bytes(b), "big")
                  for i in range(10)]
        self.mod = (radix ** u, radix ** v)  # radix^m, m = u in even rounds, v in odd ones

    def _ciph(self, block: bytes) -> bytes:
        return self.encryptor.update(block)

    def _y(self, i: int, half: int) -> int:
        R = self.encryptor.update((self.K[i] ^ half).to_bytes(16, "big"))
        if self.d <= 16:
            return int.from_bytes(R[:self.d], "big")
        S = R + b"".join(self._ciph((int.from_bytes(R, "big") ^ j).to_bytes(16, "big"))
                         for j in range(1, (self.d + 15) // 16))
        return int.from_bytes(S[:self.d], "big")

    def encrypt_int(self, x: int) -> int:
        A, B = divmod(x, self.mod[1])
        if self.d > 8:
            for i in range(10):
                A, B = B, (A + self._y(i, B)) % self.mod[i & 1]
            return A * self.mod[1] + B
        # CPFs (d = 8): the same rounds with the block cipher's call inlined.
        update, K, mod_u, mod_v = self.encryptor.update, self.K, self.mod[0], self.mod[1]
        for i in range(0, 10, 2):
            A, B = B, (A + int.from_bytes(update((K[i] ^ B).to_bytes(16, "big"))[:8], "big")) % mod_u
            A, B = B, (A + int.from_bytes(update((K[i + 1] ^ B).to_bytes(16, "big"))[:8], "big")) % mod_v
        return A * mod_v + B

    def decrypt_int(self, x: int) -> int:
        A, B = divmod(x, self.mod[1])
        for i in range(9, -1, -1):
            A, B = (B - self._y(i, A)) % self.mod[i & 1], A
        return A * self.mod[1] + B

    def encrypt(self, numerals: str) -> str:
        x = self.encrypt_int(int(numerals, self.radix))
        out = []
        for _ in range(self.n):
            x, r = divmod(x, self.radix)
            out.append(ALPHABET[r])
        return "".join(reversed(out))

    def cpf(self, value: str) -> str:
        """The pseudonym of a valid CPF, bare or formatted, in its layout."""
        formatted = len(value) == 14
        z = self.encrypt_int(int(value[:3] + value[4:7] + value[8:11] if formatted else value[:9]))
        while z % REPDIGIT == 0:  # nine equal digits make no valid CPF: FF1 again
            z = self.encrypt_int(z)
        s = f"{z:09d}"
        d1, d2 = quiva.cpf_compute_check_digits(s)
        return f"{s[:3]}.{s[3:6]}.{s[6:]}-{d1}{d2}" if formatted else f"{s}{d1}{d2}"


# The standard's nine FF1 samples: key, tweak, radix, plaintext, ciphertext.
KEY128 = "2B7E151628AED2A6ABF7158809CF4F3C"
KEY192 = KEY128 + "EF4359D8D580AA4F"
KEY256 = KEY192 + "7F036D6F04FC6A94"
FF1_SAMPLES = [
    (KEY128, "", 10, "0123456789", "2433477484"),
    (KEY128, "39383736353433323130", 10, "0123456789", "6124200773"),
    (KEY128, "3737373770717273373737", 36, "0123456789abcdefghi", "a9tv40mll9kdu509eum"),
    (KEY192, "", 10, "0123456789", "2830668132"),
    (KEY192, "39383736353433323130", 10, "0123456789", "2496655549"),
    (KEY192, "3737373770717273373737", 36, "0123456789abcdefghi", "xbj3kv35jrawxv32ysr"),
    (KEY256, "", 10, "0123456789", "6657667009"),
    (KEY256, "39383736353433323130", 10, "0123456789", "1001623463"),
    (KEY256, "3737373770717273373737", 36, "0123456789abcdefghi", "xs8a0azh2avyalyzuwd"),
]


def check_samples() -> List[str]:
    """The samples the Python FF1 misses (none when it is right), both ways."""
    wrong = []
    for key, tweak, radix, plain, cipher in FF1_SAMPLES:
        ff1 = FF1(bytes.fromhex(key), bytes.fromhex(tweak), radix, len(plain))
        got = ff1.encrypt(plain)
        back = ff1.decrypt_int(int(cipher, radix)) == int(plain, radix)
        if got != cipher or not back:
            wrong.append(f"key {len(key) * 4} bits, tweak {tweak or 'empty'}: {got} (want {cipher}), back: {back}")
    return wrong


CPF_WEIGHTS = (np.arange(10, 1, -1), np.arange(11, 1, -1))
POWERS9 = 10 ** np.arange(8, -1, -1, dtype=np.uint64)
FORMATTED_DIGITS = [0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13]


def column_pseudonyms(ff1: FF1, values: List[str], formatted: bool) -> List[str]:
    """FF1 over a whole column with NumPy: each round enciphers every row's block in one
    AES call. The column must hold CPFs of one width (all bare or all formatted)."""
    width = 14 if formatted else 11
    chars = np.frombuffer("".join(values).encode("ascii"), dtype=np.uint8).reshape(-1, width)
    digits = (chars[:, FORMATTED_DIGITS] if formatted else chars)[:, :9] - 48
    z = digits.astype(np.uint64) @ POWERS9
    z = _column_encrypt(ff1, z)
    walk = z % REPDIGIT == 0
    while walk.any():  # nine equal digits make no valid CPF: FF1 again, those rows only
        z[walk] = _column_encrypt(ff1, z[walk])
        walk = z % REPDIGIT == 0
    out = np.empty((len(values), 11), dtype=np.int64)
    out[:, :9] = (z[:, None] // POWERS9) % 10
    for at, weights in ((9, CPF_WEIGHTS[0]), (10, CPF_WEIGHTS[1])):
        out[:, at] = (out[:, :at] @ weights) * 10 % 11 % 10
    written = out.astype(np.uint8) + 48
    if formatted:
        full = np.empty((len(values), 14), dtype=np.uint8)
        full[:, FORMATTED_DIGITS] = written
        full[:, [3, 7]], full[:, 11] = ord("."), ord("-")
        written = full
    text = written.tobytes().decode("ascii")
    return [text[at:at + width] for at in range(0, len(text), width)]


def _column_encrypt(ff1: FF1, x: np.ndarray) -> np.ndarray:
    mod_v = np.uint64(ff1.mod[1])
    A, B = x // mod_v, x % mod_v
    blocks = np.empty((len(x), 2), dtype=">u8")  # one 16-byte block per row, big-endian
    for i in range(10):
        blocks[:, 0] = ff1.K[i] >> 64
        blocks[:, 1] = np.uint64(ff1.K[i] & (2 ** 64 - 1)) ^ B
        R = np.frombuffer(ff1.encryptor.update(blocks.tobytes()), dtype=">u8")[0::2].astype(np.uint64)
        mod = np.uint64(ff1.mod[i & 1])
        A, B = B, (A + R % mod) % mod  # d = 8: y is R's first 8 bytes
    return A * mod_v + B


# --- checks ------------------------------------------------------------------------------

def differences(got: List[str], want: List[str], inputs: List[str]) -> Tuple[int, List[str]]:
    wrong = [(v, g, w) for v, g, w in zip(inputs, got, want) if g != w]
    return len(wrong), [f"{v} -> {g} (quiva: {w})" for v, g, w in wrong[:3]]


def walking_cases(ff1: FF1, key: bytes) -> Tuple[int, List[str]]:
    """The CPFs whose body FF1 takes to nine equal digits, found by deciphering those
    bodies, and whether quiva's pseudonym of each is the Python FF1's walk."""
    wrong, cases = [], 0
    for digit in range(10):
        x = ff1.decrypt_int(digit * REPDIGIT)
        if x % REPDIGIT == 0:
            continue
        s = f"{x:09d}"
        cpf = s + "".join(map(str, quiva.cpf_compute_check_digits(s)))
        cases += 1
        if ff1.cpf(cpf) != qx.pseudonymize(cpf, "cpf", key=key) or \
                qx.reidentify(ff1.cpf(cpf), "cpf", key=key) != cpf:
            wrong.append(f"{cpf} -> {qx.pseudonymize(cpf, 'cpf', key=key)} (Python FF1: {ff1.cpf(cpf)})")
    return cases, wrong


def round_trip(size: int, key: bytes, chunk: int = 1_000_000) -> Dict[str, int]:
    """Pseudonyms of `size` drawn CPFs: how many are invalid, how many distinct against
    how many distinct inputs (draws repeat: a collision is fewer distinct pseudonyms than
    distinct inputs), how many reidentify does not give back."""
    ins, outs, invalid, lost = [], [], 0, 0
    for start in range(0, size, chunk):
        values = [quiva.cpf_generate() for _ in range(min(chunk, size - start))]
        pseudonyms = qx._pseudonyms(values, "cpf", key, b"", False)
        invalid += sum(1 for p in pseudonyms if not quiva.cpf_is_valid(p))
        back = qx._pseudonyms(pseudonyms, "cpf", key, b"", True)
        lost += sum(1 for v, w in zip(values, back) if v != w)
        ins.append(np.array(values, dtype=np.int64))
        outs.append(np.array(pseudonyms, dtype=np.int64))
    return {"size": size, "invalid": invalid, "lost": lost, "distinct inputs": len(np.unique(np.concatenate(ins))),
            "distinct pseudonyms": len(np.unique(np.concatenate(outs)))}


# --- the run -----------------------------------------------------------------------------

def rate(times: List[float], size: int) -> Spread:
    return quartiles([size / t for t in times])


def verdict(s: Spread, target: float) -> str:
    return "met" if s.low >= target else "**missed**" if s.high < target else "borderline"


def fmt(s: Spread, bold: bool = False) -> str:
    median = f"**{s.median:.3g}**" if bold else f"{s.median:.3g}"
    return f"{median} ({s.low:.3g}–{s.high:.3g})"


def millions(s: Spread) -> str:
    return f"{s.median / 1e6:.3g} M ({s.low / 1e6:.3g}–{s.high / 1e6:.3g})"


def per_round(times: Dict[str, List[float]], base: str, other: str) -> Spread:
    return quartiles([o / b for b, o in zip(times[base], times[other])])


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smoke mode: 2,000 CPFs, 3 rounds of 1 ms")
    parser.add_argument("--module-dir", help="a build holding quiva and quiva_extra")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--write", action="store_true", help="write the tables into bench/README.md")
    args = parser.parse_args()
    rounds, min_time = (3, 0.001) if args.quick else (args.rounds, 0.02)
    size, check_sizes = (2_000, [20_000]) if args.quick else (100_000, [1_000_000, 10_000_000])

    key = random.Random(SEED).randbytes(16)
    bare = [quiva.cpf_generate() for _ in range(size)]
    formatted = [quiva.cpf_format(v) for v in bare]
    bodies = [v[:9] for v in bare]
    ff1 = FF1(key, b"", 10, 9)
    ff3 = FF3Cipher(key.hex(), random.Random(SEED + 1).randbytes(7).hex(), 10)
    failures: List[str] = []

    # Checks first, untimed.
    wrong_samples = check_samples()
    failures += [f"FF1 sample: {w}" for w in wrong_samples]
    agreement = []
    for label, values in (("bare", bare), ("formatted", formatted)):
        want = qc.pseudonymize(values, "cpf", key=key)
        loop = [qx.pseudonymize(v, "cpf", key=key) for v in values]
        for name, got in (("quiva_extra.pseudonymize loop", loop),
                          ("Python FF1, per value", [ff1.cpf(v) for v in values]),
                          ("Python FF1, NumPy column", column_pseudonyms(ff1, values, label == "formatted"))):
            count, examples = differences(got, want, values)
            agreement.append(f"{name} ≠ quiva_columns.pseudonymize on {count} of {size:,} {label} CPFs")
            failures += [f"{name}, {label}: {e}" for e in examples]
    formatted_layout = sum(1 for v, p in zip(bare, qc.pseudonymize(formatted, "cpf", key=key))
                           if p != quiva.cpf_format(qx.pseudonymize(v, "cpf", key=key)))
    failures += [f"{formatted_layout} formatted pseudonyms are not the bare ones formatted"] if formatted_layout else []
    walks, wrong_walks = walking_cases(ff1, key)
    failures += [f"cycle-walking: {w}" for w in wrong_walks]
    token_want = [hmac.new(key, v.encode(), hashlib.sha256).hexdigest()[:16] for v in bare]
    token_wrong = sum(1 for a, b in zip(qc.token(bare, key=key), token_want) if a != b) + \
        sum(1 for v, b in zip(bare, token_want) if qx.token(v, key=key) != b)
    failures += [f"{token_wrong} tokens differ from hmac's"] if token_wrong else []
    trips = []
    for n in check_sizes:
        started = time.perf_counter()
        trip = round_trip(n, key)
        trip["seconds"] = time.perf_counter() - started
        trips.append(trip)
        if trip["invalid"] or trip["lost"] or trip["distinct pseudonyms"] != trip["distinct inputs"]:
            failures.append(f"round trip of {n:,}: {trip}")
        print(f"checked {n:,} CPFs in {trip['seconds']:.0f} s", file=sys.stderr, flush=True)

    # Timings: the pseudonyms of each input, then the tokens.
    Q_COL, Q_BATCH, Q_LOOP = "quiva_columns.pseudonymize", "quiva_extra._pseudonyms", "quiva_extra.pseudonymize loop"
    PY_ONE, PY_COL, FF3 = "Python FF1, per value", "Python FF1, NumPy column", "ff3 (FF3-1), per value"
    FLOOR_COL, FLOOR_LOOP = "floor: quiva_columns.cpf_is_valid", "floor: quiva.cpf_is_valid loop"
    pseudonymize, is_valid, encrypt = qx.pseudonymize, quiva.cpf_is_valid, ff3.encrypt
    cases = {}
    for label, values in (("bare", bare), ("formatted", formatted)):
        contenders: Dict[str, Callable[[], object]] = {
            Q_COL: lambda vs=values: qc.pseudonymize(vs, "cpf", key=key),
            Q_BATCH: lambda vs=values: qx._pseudonyms(vs, "cpf", key, b"", False),
            Q_LOOP: lambda vs=values: [pseudonymize(v, "cpf", key=key) for v in vs],
            PY_ONE: lambda vs=values: [ff1.cpf(v) for v in vs],
            PY_COL: lambda vs=values, f=label == "formatted": column_pseudonyms(ff1, vs, f),
            FLOOR_COL: lambda vs=values: qc.cpf_is_valid(vs),
            FLOOR_LOOP: lambda vs=values: [is_valid(v) for v in vs],
        }
        if label == "bare":
            contenders[FF3] = lambda: [encrypt(b) for b in bodies]
        print(f"timing pseudonyms of {label} CPFs ({len(contenders)} contenders, {rounds} rounds)...",
              file=sys.stderr, flush=True)
        cases[label] = run_rounds(contenders, rounds=rounds, min_time=min_time, seed=SEED)
    T_COL, T_LOOP = "quiva_columns.token", "quiva_extra.token loop"
    H_NEW, H_DIGEST = "hmac.new(...).hexdigest()[:16] loop", "hmac.digest(...).hex()[:16] loop"
    token, new, digest, sha256 = qx.token, hmac.new, hmac.digest, hashlib.sha256
    print(f"timing tokens (5 contenders, {rounds} rounds)...", file=sys.stderr, flush=True)
    cases["tokens"] = run_rounds({
        T_COL: lambda: qc.token(bare, key=key),
        T_LOOP: lambda: [token(v, key=key) for v in bare],
        H_NEW: lambda: [new(key, v.encode(), sha256).hexdigest()[:16] for v in bare],
        H_DIGEST: lambda: [digest(key, v.encode(), "sha256").hex()[:16] for v in bare],
        FLOOR_LOOP: lambda: [is_valid(v) for v in bare],
    }, rounds=rounds, min_time=min_time, seed=SEED)

    # The report.
    rows, targets = [], []
    for label, quivas, others in (
            ("bare", (Q_COL, Q_BATCH, Q_LOOP), (PY_COL, PY_ONE, FF3, FLOOR_COL, FLOOR_LOOP)),
            ("formatted", (Q_COL, Q_BATCH, Q_LOOP), (PY_COL, PY_ONE, FLOOR_COL, FLOOR_LOOP)),
            ("tokens", (T_COL, T_LOOP), (H_DIGEST, H_NEW, FLOOR_LOOP))):
        t = cases[label]
        what = f"pseudonyms, {size:,} {label} CPFs" if label != "tokens" else f"tokens, {size:,} bare CPFs"
        for i, name in enumerate(quivas + others):
            mine = name in quivas
            r = rate(t[name], size)
            cells = [fmt(per_round(t, base, name), bold=not mine and base == quivas[0]) if name != base else "1"
                     for base in (quivas[0], quivas[-1])]
            rows.append(f"| {what if i == 0 else ''} | {'**' + name + '**' if mine else name} | "
                        f"{millions(r) if mine else ''} | {cells[0]} | {cells[1]} |")
            if mine and name != Q_BATCH:
                target = TOKEN_TARGET if label == "tokens" else PSEUDONYM_TARGET
                targets.append(f"| {name}, {label if label != 'tokens' else 'bare'} CPFs | {millions(r)} values/s | "
                               f"≥ {target / 1e6:.0f} M/s | {verdict(r, target)} |")
    checks = [
        f"- The Python FF1 gives {9 - len(wrong_samples)} of the 9 published FF1 samples (AES-128, -192, -256; "
        "radix 10 and 36; empty and non-empty tweaks), enciphering and deciphering.",
        "- Against quiva_columns.pseudonymize under the same key and empty tweak: " + "; ".join(agreement) + ".",
        f"- {walks} CPFs whose first FF1 pass gives nine equal digits (found by deciphering the ten such bodies "
        f"under the run's key): quiva's pseudonym is the Python FF1's second pass on {walks - len(wrong_walks)} of "
        "them, and reidentify gives each back.",
        f"- Formatted pseudonyms that are not the bare pseudonym formatted: {formatted_layout}. Tokens that differ "
        f"from hmac's (quiva_columns.token and quiva_extra.token): {token_wrong}.",
        *[f"- {trip['size']:,} CPFs drawn ({trip['distinct inputs']:,} distinct): {trip['distinct pseudonyms']:,} "
          f"distinct pseudonyms, {trip['invalid']} not valid CPFs, {trip['lost']} not given back by reidentify "
          f"(quiva_extra's batch both ways, {trip['seconds']:.0f} s)." for trip in trips],
    ]
    mode = "smoke mode (its numbers mean nothing)" if args.quick else (
        f"standard mode ({rounds} rounds, each contender timed for at least 20 ms of thread CPU time per round, "
        "contenders interleaved in a shuffled order)")
    report = "\n".join([
        f"Measured in **{mode}** with `bench/protect.py`: {platform.python_implementation()} "
        f"{platform.python_version()}; cryptography {version('cryptography')}, ff3 {version('ff3')}, NumPy "
        f"{version('numpy')}; a 16-byte key (AES-128), empty tweak. *values/s*: quiva's, per second of thread "
        "CPU time (one core), the median over rounds with its quartiles; *× …*: the median of per-round ratios "
        "contender ÷ that quiva row with the lower and upper quartiles (above 1: slower than quiva).",
        "",
        "Targets (verdict *met* or *missed* only when the whole interquartile range agrees):",
        "",
        "| quiva | measured, median (IQR) | target | verdict |",
        "| --- | --- | --- | --- |",
        *targets,
        "",
        "| input | contender | values/s (IQR) | × quiva_columns (IQR) | × quiva_extra loop (IQR) |",
        "| --- | --- | --- | --- | --- |",
        *rows,
        "",
        "Checked beside the timings (not timed):",
        "",
        *checks,
    ])
    if args.write and not args.quick:
        readme = HERE / "README.md"
        body = readme.read_text(encoding="utf-8")
        begin, end = body.index(MARK_BEGIN) + len(MARK_BEGIN), body.index(MARK_END)
        readme.write_text(body[:begin] + "\n" + report + "\n" + body[end:], encoding="utf-8")
        print("written: bench/README.md, between the protect markers")
    print(report)
    if failures:
        print("\nFAILED:\n  " + "\n  ".join(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
