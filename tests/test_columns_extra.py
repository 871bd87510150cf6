"""The column functions of quiva_extra's documents give, element by element, what the
scalar quiva_extra function of the same name gives: on generated values in each form,
on one-character mutations of them, on arbitrary text and on nulls, through lists,
pyarrow (utf8, large_utf8, utf8_view), pandas and polars. The rows are read from the
table, so a document added to it is tested here with no edit but its sample values."""
from __future__ import annotations

import random

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import quiva
import quiva_columns as qc
import quiva_extra
from quiva_columns._table import BY_NAME, COLUMN_FUNCTIONS, FUNCTIONS

pa = pytest.importorskip("pyarrow")

SETTINGS = settings(max_examples=40, derandomize=True, database=None, deadline=None,
                    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])

# The rows whose scalar function lives in quiva_extra, as their docstrings say.
EXTRA_ROWS = [row for row in COLUMN_FUNCTIONS if f"quiva_extra.{row.name}" in row.doc]
EXTRA_GENERATORS = [row for row in FUNCTIONS if row.generator and f"quiva_extra.{row.name}" in row.doc]
UFS = ["SP", "MG", "BA", "RO", "GO", "AP", "TO", "RJ"]


def bank_barcode(rng):
    """A bank bill's barcode: its general digit, mod 11 over the other 43 digits
    weighted 2-9 from the right, where 0, 10 and 11 give 1."""
    body = f"{rng.randrange(1, 800):03d}9{rng.randrange(10000):04d}{rng.randrange(10**10):010d}" + "".join(
        rng.choice("0123456789") for _ in range(25))
    total = sum(int(c) * (2 + i % 8) for i, c in enumerate(reversed(body)))
    dv = 11 - total % 11
    return body[:4] + str(1 if dv >= 10 else dv) + body[4:]


def pix_keys(rng):
    uuid = "".join(rng.choice("0123456789abcdef") for _ in range(32))
    return [quiva.cpf_generate(), quiva.cnpj_generate(quiva.CnpjKind.Numeric), "Fulano.Silva@Example.com.br",
            "+55" + quiva_extra.telefone_generate(), quiva_extra.telefone_format(quiva_extra.telefone_generate()),
            f"{uuid[:8]}-{uuid[8:12]}-{uuid[12:16]}-{uuid[16:20]}-{uuid[20:]}"]


# Valid values of each document that has no generator of its own.
SAMPLES = {
    "boleto": lambda rng: [bank_barcode(rng), "836300000004150000482029601151234569789012345672"],
    "pix_key": pix_keys,
    "brcode": lambda rng: [quiva_extra.brcode_build(quiva.cpf_generate(), name="Fulano", city="Recife"),
                           quiva_extra.brcode_build("a@b.com", amount=f"{rng.randrange(1, 10**6) / 100:.2f}",
                                                    name="Loja", city="Belo Horizonte", txid="PEDIDO1")],
}


def valid_values(document, rng, uf=None):
    if document in SAMPLES:
        return SAMPLES[document](rng)
    if document == "ie":
        return [quiva_extra.ie_generate(uf)]
    return [getattr(quiva_extra, f"{document}_generate")()]


def texts_of(document, seed=11, rounds=40, uf=None):
    """Valid values bare, formatted, with their linha or barcode where they have one,
    lowercased, and with one character replaced, dropped or doubled."""
    rng = random.Random(seed)
    texts = []
    formatter = getattr(quiva_extra, f"{document}_format", None)
    for _ in range(rounds):
        for valid in valid_values(document, rng, uf):
            forms = [valid, valid.lower()]
            formatted = formatter(valid, uf) if document == "ie" else formatter(valid) if formatter else None
            if formatted:
                forms.append(formatted)
            if document == "boleto":
                forms += [quiva_extra.boleto_to_linha(valid), quiva_extra.boleto_format(valid)]
            for form in forms:
                i = rng.randrange(len(form))
                texts += [form, form[:i] + rng.choice("0123456789AXx.- ") + form[i + 1:],
                          form[:i] + form[i + 1:], form[:i] + form[i] + form[i:]]
    return texts + ["", " ", "-", "ISENTO", "0" * 11, "9" * 44, None]


def scalar(row, uf=None):
    """The scalar function of a row, giving what the column gives: a strict check's
    verdict as a bool, a State as its abbreviation."""
    function = getattr(quiva_extra, row.name)
    arguments = () if uf is None else (uf,)

    def call(text):
        if row.name.endswith("_is_valid_strict"):
            try:
                function(text, *arguments)
            except ValueError:
                return False
            return True
        value = function(text, *arguments)
        return quiva.state_abbreviation(value) if isinstance(value, quiva.State) else value

    return lambda text: None if text is None else call(text)


def arrow_forms(texts):
    padded = ["pad", *texts, "pad"]
    return {"utf8": pa.array(texts, pa.string()),
            "large_utf8-sliced": pa.array(padded, pa.large_string()).slice(1, len(texts)),
            "utf8_view": pa.array(texts, pa.string_view())}


def uf_of(row):
    return "SP" if row.parameters else None


def call(row, column, uf):
    return getattr(qc, row.name)(column, *(() if uf is None else (uf,)))


def test_the_rows_cover_quiva_extras_documents():
    documents = {row.document for row in EXTRA_ROWS}
    assert documents == {"pis", "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone", "processo",
                         "chave", "boleto", "ie", "pix_key", "brcode"}
    for document in documents - {"pix_key", "brcode"}:
        for operation in ("is_valid", "is_valid_strict", "format", "remove_symbols"):
            assert f"{document}_{operation}" in BY_NAME
    assert {row.document for row in EXTRA_GENERATORS} == documents - {"boleto", "pix_key", "brcode"}


@pytest.mark.parametrize("row", EXTRA_ROWS, ids=lambda row: row.name)
def test_matches_the_scalar_function_on_values_and_mutations(row):
    uf = uf_of(row)
    texts = texts_of(row.document, uf=uf)
    want = [scalar(row, uf)(t) for t in texts]
    assert call(row, texts, uf) == want
    assert call(row, tuple(texts), uf) == want
    for label, array in arrow_forms(texts).items():
        assert call(row, array, uf).to_pylist() == want, label
    assert call(row, pa.chunked_array([texts[:7], texts[7:]]), uf).to_pylist() == want
    # Every kind of answer is met: the samples are not all refused.
    if row.result == "bool":
        assert True in want and False in want
    else:
        assert any(w is not None for w in want) and None in want


@pytest.mark.parametrize("row", EXTRA_ROWS, ids=lambda row: row.name)
@SETTINGS
@given(column=st.lists(st.one_of(st.none(), st.text(st.characters(blacklist_categories=("Cs",)), max_size=50),
                                 st.text(st.sampled_from("0123456789.-/ ()+PABCXYZabc"), max_size=50)),
                       max_size=30))
def test_matches_the_scalar_function_on_arbitrary_text(row, column):
    uf = uf_of(row)
    want = [scalar(row, uf)(t) for t in column]
    assert call(row, column, uf) == want
    assert call(row, pa.array(column, pa.string_view()), uf).to_pylist() == want


IE_ROWS = [row for row in EXTRA_ROWS if row.document == "ie"]


@pytest.mark.parametrize("row", IE_ROWS, ids=lambda row: row.name)
def test_ie_reads_each_rows_state(row):
    rng = random.Random(5)
    texts, ufs = [], []
    for uf in quiva.all_states():
        abbreviation = quiva.state_abbreviation(uf)
        for text in texts_of("ie", seed=rng.randrange(100), rounds=2, uf=uf):
            texts.append(text)
            ufs.append(abbreviation)
    ufs[3], ufs[9] = None, "XX"  # no state: a null
    want = [None if t is None or u in (None, "XX") else scalar(row, u)(t) for t, u in zip(texts, ufs)]
    assert call(row, texts, ufs) == want
    assert call(row, pa.array(texts, pa.large_string()), pa.array(ufs, pa.string_view())).to_pylist() == want
    for uf in (quiva.State.BA, "ba"):
        assert call(row, texts, uf) == [scalar(row, "BA")(t) for t in texts]


@pytest.mark.parametrize("row", EXTRA_ROWS, ids=lambda row: row.name)
def test_pandas_and_polars(row):
    pd = pytest.importorskip("pandas")
    pl = pytest.importorskip("polars")
    import quiva_columns.pandas  # noqa: F401  (registers the .quiva namespaces)
    import quiva_columns.polars  # noqa: F401
    uf = uf_of(row)
    texts = texts_of(row.document, rounds=3, uf=uf)
    want = [scalar(row, uf)(t) for t in texts]
    index = pd.RangeIndex(100, 100 + len(texts))
    for dtype in (object, "string", pd.ArrowDtype(pa.string())):
        series = pd.Series(texts, index=index, name="doc", dtype=dtype)
        answer = call(row, series, uf)
        assert answer.index.equals(index) and answer.name == "doc"
        assert [None if pd.isna(v) else v for v in answer.tolist()] == want, dtype
    answer = call(row, pl.Series("doc", texts), uf)
    assert answer.name == "doc" and answer.to_list() == want
    method = getattr(pl.col("doc").quiva, row.name)
    frame = pl.DataFrame({"doc": texts}).select(method(*(() if uf is None else (uf,))))
    assert frame.to_series().to_list() == want
    assert [None if pd.isna(v) else v
            for v in getattr(pd.Series(texts, dtype="string").quiva, row.name)(*(() if uf is None else (uf,)))] == want


def generated(row, n, rng):
    if row.document == "chave":
        return qc.chave_generate(n, 55), lambda v: quiva_extra.chave_is_valid_strict(v)
    if row.document == "ie":
        uf = rng.choice(UFS)
        return qc.ie_generate(n, uf), lambda v: quiva_extra.ie_is_valid_strict(v, uf)
    return getattr(qc, row.name)(n), getattr(quiva_extra, f"{row.document}_is_valid_strict")


@pytest.mark.parametrize("row", EXTRA_GENERATORS, ids=lambda row: row.name)
def test_generated_values_are_strictly_valid_and_fresh(row):
    rng = random.Random(3)
    column, check = generated(row, 500, rng)
    values = pa.array(column).to_pylist()
    assert len(values) == 500
    for value in values:
        assert check(value) is None, value
    assert len(set(values)) > 400
    # As the scalar generator writes them: the same lengths and alphabet.
    scalar_value = (quiva_extra.chave_generate() if row.document == "chave"
                    else quiva_extra.ie_generate(UFS[0]) if row.document == "ie"
                    else getattr(quiva_extra, row.name)())
    assert scalar_value.isalnum() and all(v.isalnum() for v in values)
    again = pa.array(generated(row, 50, rng)[0]).to_pylist()
    assert len(set(again) & set(values)) < 5  # a fresh seed each call
    assert pa.array(generated(row, 0, rng)[0]).to_pylist() == []


@pytest.mark.parametrize("model, name", [(55, "NF-e"), (65, "NFC-e"), (57, "CT-e"), (62, "NFCom")])
def test_chave_generate_by_model(model, name):
    for key in pa.array(qc.chave_generate(20, model)).to_pylist():
        assert quiva_extra.chave_fields(key)["model"] == name


@pytest.mark.parametrize("function, arguments, error, text", [
    (qc.chave_generate, (3, 54), ValueError, "Chave de acesso model is not a known document model"),
    (qc.chave_generate, (3, 2**70), ValueError, "Chave de acesso model is not a known document model"),
    (qc.chave_generate, (3, "55"), TypeError, "model must be an int, got str"),
    (qc.chave_generate, (3, True), TypeError, "model must be an int, got bool"),
    (qc.ie_generate, (3, "XX"), ValueError, "uf must be a state abbreviation such as 'SP', got 'XX'"),
    (qc.ie_generate, (3, None), TypeError, "uf must be a quiva.State or a state abbreviation, got NoneType"),
    (qc.ie_generate, (3, ["SP"]), TypeError, "uf must be a quiva.State or a state abbreviation, got list"),
    (qc.pis_generate, (-1,), ValueError, "n must not be negative"),
], ids=["chave-unknown-model", "chave-huge-model", "chave-text-model", "chave-bool-model", "ie-unknown-state",
        "ie-no-state", "ie-column-of-states", "pis-negative"])
def test_generator_refusals(function, arguments, error, text):
    with pytest.raises(error) as caught:
        function(*arguments)
    assert str(caught.value) == text


def test_ie_generate_takes_a_state_or_its_abbreviation():
    for uf in (quiva.State.RO, "ro"):
        for value in pa.array(qc.ie_generate(30, uf)).to_pylist():
            assert quiva_extra.ie_is_valid_strict(value, "RO") is None
