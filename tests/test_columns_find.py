"""quiva_columns.find, redact and profile over real pyarrow, pandas and polars columns:
each row as the scalar reads it, nulls kept, the container and its index and name kept,
and a profile that tells a document column from a text column holding documents
without showing a row's value."""
import json

import pytest

import quiva
import quiva_columns as qc
import quiva_extra as qx

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")
pl = pytest.importorskip("polars")

ROWS = ["CPF 529.982.247-25 e tel. (11) 98765-4321", None, "nada aqui", "placa ABC1D23", ""]
REDACTED = ["CPF [CPF] e tel. [TELEFONE]", None, "nada aqui", "placa [PLACA]", ""]


def containers(rows):
    return {
        "list": rows,
        "tuple": tuple(rows),
        "arrow": pa.array(rows),
        "chunked": pa.chunked_array([rows[:2], rows[2:]]),
        "pandas-object": pd.Series(rows, index=[10, 11, 12, 13, 14], name="obs", dtype=object),
        "pandas-string": pd.Series(rows, name="obs", dtype="string"),
        "pandas-arrow": pd.Series(rows, name="obs", dtype=pd.ArrowDtype(pa.string())),
        "polars": pl.Series("obs", rows),
    }


def as_list(column):
    if isinstance(column, (pa.Array, pa.ChunkedArray)):
        return column.to_pylist()
    if isinstance(column, pd.Series):
        return [None if v is pd.NA or v is None or v != v else v for v in column.tolist()]
    if isinstance(column, pl.Series):
        return column.to_list()
    return list(column)


@pytest.mark.parametrize("kind", containers(ROWS))
def test_redact_keeps_the_container(kind):
    column = containers(ROWS)[kind]
    out = qc.redact(column)
    assert as_list(out) == REDACTED
    assert type(out) is (list if kind == "tuple" else type(column))
    if isinstance(column, pd.Series):
        assert out.index.equals(column.index) and out.name == column.name
        assert isinstance(out.dtype, pd.ArrowDtype) == isinstance(column.dtype, pd.ArrowDtype)
    if isinstance(column, pl.Series):
        assert out.name == "obs" and out.dtype == pl.String


@pytest.mark.parametrize("kind", containers(ROWS))
def test_find_gives_each_rows_matches(kind):
    out = qc.find(containers(ROWS)[kind])
    expected = [None if row is None else [m._asdict() if hasattr(m, "_asdict") else
                                          dict(zip(qc._find.MATCH_FIELDS, m)) for m in qx.find(row)]
                for row in ROWS]
    got = as_list(out)
    if kind in ("list", "tuple"):
        got = [None if row is None else [dict(zip(qc._find.MATCH_FIELDS, m)) for m in row] for row in got]
    for row in got:  # Arrow gives the alternatives as a list
        for match in row or []:
            match["alternatives"] = tuple(match["alternatives"])
    assert got == expected
    if isinstance(out, (pa.Array, pa.ChunkedArray)):
        assert out.type == qc._find._match_type()


def test_integer_columns_read_as_their_digits():
    assert qc.find(pa.array([52998224725, None]), documents="cpf")[0][0]["document"].as_py() == "cpf"
    assert as_list(qc.redact(pd.Series([52998224725, 1], dtype="Int64"))) == ["[CPF]", "1"]


@pytest.mark.parametrize("bad, error", [
    (lambda: qc.redact(42), "'int' is not a column"),
    (lambda: qc.redact([b"x"]), "element of type 'bytes' is not a str"),
    (lambda: qc.find(["CPF 529.982.247-25"], documents=["rg"]), "unknown document"),
    (lambda: qc.profile([1, 2]), "'list' is not a table"),
], ids=["not-a-column", "bytes", "unknown-document", "not-a-table"])
def test_errors(bad, error):
    with pytest.raises((TypeError, ValueError), match=error):
        bad()


@pytest.fixture(scope="module")
def table():
    n = 400
    cpfs = [quiva.cpf_generate() for _ in range(n)]
    cpfs[7] = "52998224726"  # one invalid row
    return pd.DataFrame({
        "nr_cpf": cpfs,
        "obs": [f"Cliente de CPF {quiva.cpf_format(c)} ligou" if i % 8 == 0 else "sem dados" for i, c in
                enumerate(cpfs)],
        "telefone_contato": [qx.telefone_format(qx.telefone_generate()) for _ in range(n)],
        "vazio": [None] * n,
        "codigo": list(range(n)),
    })


def test_profile_tells_columns_apart(table):
    profiles = {p.column: p for p in qc.profile(table)}
    cpf = profiles["nr_cpf"]
    assert (cpf.rows, cpf.nulls, cpf.hint) == (400, 0, "cpf")
    assert cpf.verdict == "is a cpf column: 99.8% of its non-null rows valid"
    top = cpf.documents[0]
    # The invalid row's digits pass as a PIS: it is counted there, valid, not as a CPF.
    assert (top.document, top.whole, top.valid, top.formatted, top.contained) == ("cpf", 399, 399, 0, 0)
    assert "pis" in [d.document for d in cpf.documents]
    assert profiles["obs"].verdict == "contains identifiers: cpf in 12.5% of its non-null rows"
    assert profiles["telefone_contato"].verdict.startswith("is a telefone column: 100.0%")
    assert profiles["telefone_contato"].documents[0].formatted == 400
    assert profiles["vazio"].verdict == "empty: every row is null"
    assert profiles["codigo"].verdict == "no identifiers found"


def test_profile_shows_no_row_value(table):
    text = json.dumps([p.to_dict() for p in qc.profile(table)])
    for value in table["nr_cpf"]:
        assert value not in text and quiva.cpf_format(value) not in text
    examples = [e for p in qc.profile(table) for d in p.documents for e in d.examples]
    assert examples and all("*" in e for e in examples)


@pytest.mark.parametrize("kind", ["dict", "polars", "arrow"])
def test_profile_reads_every_table(table, kind):
    small = table.head(40)
    given = {"dict": lambda: {c: small[c].tolist() for c in small.columns},
             "polars": lambda: pl.from_pandas(small),
             "arrow": lambda: pa.Table.from_pandas(small, preserve_index=False)}[kind]()
    assert [p.verdict for p in qc.profile(given)] == [p.verdict for p in qc.profile(small)]


def test_a_pis_column_is_told_from_its_renavam_twin():
    # PIS and the 11-digit RENAVAM share their check digits: the name settles which.
    values = [qx.pis_generate() for _ in range(50)]
    named = qc.profile({"nis_beneficiario": values})[0]
    assert named.verdict.startswith("is a pis column: 100.0% of its non-null rows valid (as valid read as renavam")
    unnamed = qc.profile({"x": values})[0]
    assert unnamed.documents[0].document in ("pis", "renavam") and "as valid read as" in unnamed.verdict
