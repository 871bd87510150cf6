"""What a CPF field costs a Pydantic model: quiva_pydantic's CPF against two others.

Four models, each with one field `cpf`, validate the same payloads (dicts, as a web
framework hands them over: half the CPFs formatted, half bare, all valid):

  str        the field is a plain `str`: Pydantic's own cost, the floor;
  str+noop   a plain `str` with an after-validator that returns its input: the floor of
             any field checked by Python code (what calling a validator costs);
  quiva      the field is quiva_pydantic.CPF (lenient, held as 11 digits);
  brazilnum  a plain `str` with a hand-written field validator calling brazilnum's
             validate_cpf and clean_id (the same work: check, then keep the digits).

Timed with bench/rounds.py: contenders interleaved, in shuffled order each round, with
the thread's CPU time; each claim is the median of the per-round ratios, with the
quartiles of those ratios.

    python bench/pydantic_bench.py [--quick] [--module-dir BUILD_DIR]
"""
import argparse
import os
import pathlib
import random
import sys
from typing import Annotated

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
# --module-dir DIR takes quiva from a build directory and quiva_pydantic from the source
# tree, as the tests do; otherwise both come installed.
if "--module-dir" in sys.argv[:-1]:
    sys.path.insert(0, os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1]))
    sys.path.insert(1, str(HERE.parent / "python"))

from brazilnum.cpf import validate_cpf  # noqa: E402
from brazilnum.util import clean_id  # noqa: E402
from pydantic import AfterValidator, BaseModel, field_validator  # noqa: E402

import quiva  # noqa: E402
from quiva_pydantic import CPF  # noqa: E402
from rounds import ratio, run_rounds  # noqa: E402

BATCH = 1000


class PlainModel(BaseModel):
    cpf: str


def _same(value: str) -> str:
    return value


class NoopModel(BaseModel):
    cpf: Annotated[str, AfterValidator(_same)]


class QuivaModel(BaseModel):
    cpf: CPF


class BrazilnumModel(BaseModel):
    cpf: str

    @field_validator("cpf")
    @classmethod
    def _valid_cpf(cls, value: str) -> str:
        if not validate_cpf(value, autopad=False):
            raise ValueError("CPF is invalid")
        return clean_id(value)


def payloads(count, seed=0):
    """`count` valid CPFs from a fixed seed, alternately formatted and bare."""
    rng = random.Random(seed)
    result = []
    while len(result) < count:
        base = "".join(rng.choice("0123456789") for _ in range(9))
        digits = quiva.cpf_compute_check_digits(base)
        cpf = base + "%d%d" % digits
        if not quiva.cpf_is_valid(cpf):  # all digits equal
            continue
        result.append({"cpf": quiva.cpf_format(cpf) if len(result) % 2 == 0 else cpf})
    return result


def batch(model, data):
    validate = model.model_validate

    def run():
        for payload in data:
            validate(payload)
    return run


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="a few short rounds: keeps the benchmark working")
    parser.add_argument("--module-dir", help="a build directory holding quiva*.so")
    options = parser.parse_args()

    data = payloads(BATCH)
    for model in (QuivaModel, BrazilnumModel):  # the contenders agree before they race
        assert [model.model_validate(p).cpf for p in data] == [quiva.cpf_remove_symbols(p["cpf"]) for p in data]

    contenders = {"str": batch(PlainModel, data), "str+noop": batch(NoopModel, data),
                  "quiva": batch(QuivaModel, data),
                  "brazilnum": batch(BrazilnumModel, data)}
    rounds, min_time = (3, 0.005) if options.quick else (21, 0.05)
    times = run_rounds(contenders, rounds=rounds, min_time=min_time, seed=0)

    print(f"Pydantic {__import__('pydantic').VERSION}, CPython {sys.version.split()[0]}: "
          f"model_validate of a one-field model, {BATCH} valid CPFs per batch, {rounds} rounds")
    print("per-round ratios: median (quartiles)")
    median_ns = {name: sorted(t)[len(t) // 2] / BATCH * 1e9 for name, t in times.items()}
    for name in contenders:
        print(f"  {name:<10} {median_ns[name]:7.0f} ns per model (median)   "
              f"vs str: {ratio(times, 'str', name)}")
    print(f"  brazilnum vs quiva: {ratio(times, 'quiva', 'brazilnum')}")
    print(f"  quiva vs str+noop: {ratio(times, 'str+noop', 'quiva')}")
    print(f"  what the validator adds over the str floor, brazilnum's vs quiva's: "
          f"{extra_cost_ratio(times)}")


def extra_cost_ratio(times):
    """Per round, (brazilnum - str) / (quiva - str): what each validator adds to the
    model, compared; the median and quartiles of those."""
    per_round = {name: [t / BATCH for t in values] for name, values in times.items()}
    added = {name: [a - b for a, b in zip(per_round[name], per_round["str"])] for name in ("quiva", "brazilnum")}
    return ratio(added, "quiva", "brazilnum")


if __name__ == "__main__":
    main()
