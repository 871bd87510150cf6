"""quiva_columns.pseudonymize, reidentify and token over real columns: each row as the
scalar gives it, nulls kept, the container kept, and an invalid row named by position,
never by value."""
import pytest

import quiva
import quiva_columns as qc
import quiva_extra as qx
from test_protect import HAS_LIBCRYPTO, KEY

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")
pl = pytest.importorskip("polars")

pytestmark = pytest.mark.skipif(not HAS_LIBCRYPTO, reason="this build has no libcrypto")

ROWS = [quiva.cpf_format(quiva.cpf_generate()) for _ in range(20)] + [None, quiva.cpf_generate()]


@pytest.mark.parametrize("make, read", [
    (list, list),
    (pa.array, lambda c: c.to_pylist()),
    (lambda rows: pd.Series(rows, name="cpf", dtype="string"), lambda s: [None if v is pd.NA else v for v in s]),
    (lambda rows: pl.Series("cpf", rows), lambda s: s.to_list()),
], ids=["list", "arrow", "pandas", "polars"])
def test_pseudonyms_round_trip_in_each_container(make, read):
    column = make(ROWS)
    pseudonyms = qc.pseudonymize(column, "cpf", key=KEY, tweak=b"t")
    assert type(pseudonyms) is type(column)
    expected = [None if v is None else qx.pseudonymize(v, "cpf", key=KEY, tweak=b"t") for v in ROWS]
    assert read(pseudonyms) == expected
    assert read(qc.reidentify(pseudonyms, "cpf", key=KEY, tweak=b"t")) == ROWS
    tokens = read(qc.token(column, key=KEY, length=20))
    assert tokens == [None if v is None else qx.token(v, key=KEY, length=20) for v in ROWS]


def test_an_invalid_row_is_named_by_position_only():
    with pytest.raises(ValueError) as raised:
        qc.pseudonymize(["529.982.247-25", "529.982.247-26"], "cpf", key=KEY)
    assert str(raised.value) == "row 1: value is not a valid document of that kind; only valid documents have pseudonyms"
    assert "529" not in str(raised.value)


# The pandas and polars namespaces carry the whole-text and protecting functions too.
NOTES = ["Inscrito no CPF sob o nº 529.982.247-25, tel. (11) 98765-4321.", None, "nada"]


@pytest.mark.parametrize("name, column, args, kwargs", [
    ("find", NOTES, (), {}),
    ("redact", NOTES, (), {"replace": "mask"}),
    ("pseudonymize", ROWS, ("cpf",), {"key": KEY, "tweak": b"t"}),
    ("reidentify", ROWS, ("cpf",), {"key": KEY}),
    ("token", ROWS, (), {"key": KEY, "length": 20}),
], ids=["find", "redact", "pseudonymize", "reidentify", "token"])
def test_namespaces_give_what_the_functions_give(name, column, args, kwargs):
    import quiva_columns.pandas  # noqa: F401
    import quiva_columns.polars  # noqa: F401

    function = getattr(qc, name)
    series = pd.Series(column, dtype="string")
    assert getattr(series.quiva, name)(*args, **kwargs).equals(function(series, *args, **kwargs))
    frame = pl.DataFrame({"c": column}, schema={"c": pl.String})
    wanted = function(frame["c"], *args, **kwargs)
    assert getattr(frame["c"].quiva, name)(*args, **kwargs).equals(wanted)
    lazy = frame.lazy().select(getattr(pl.col("c").quiva, name)(*args, **kwargs)).collect()
    assert lazy["c"].equals(wanted)
    assert frame.lazy().select(getattr(pl.col("c").quiva, name)(*args, **kwargs)).collect_schema()["c"] == wanted.dtype
