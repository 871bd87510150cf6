"""quiva_columns against malformed Arrow structs, wrong types and failing streams:
ValueError or TypeError with a clear text, never a crash or a read out of bounds, and
every struct handed over released exactly once. The sanitizer phase runs this file
against an AddressSanitizer build (tools/run-sanitizers-columns)."""
from __future__ import annotations

import errno
import os

import pytest

import quiva
import quiva_columns as qc
from arrow_structs import (ArrayExporter, FailingStream, Releases, array, int32s, int64s, schema,
                           view)

TWO = b"111.444.777-3511144477735"  # two CPFs, 14 and 11 bytes


def utf8(releases, **kwargs):
    return array(releases, 2, [None, int32s(0, 14, 25), TWO], **kwargs)


MALFORMED = [
    ("negative length", b"u", lambda r: array(r, -1, [None, int32s(0), b""]), "negative length -1"),
    ("negative offset", b"u", lambda r: utf8(r, offset=-3), "negative offset -3"),
    ("length past int64", b"u", lambda r: array(r, 2**62, [None, int32s(0, 14, 25), TWO], offset=2**62),
     "offset plus length overflows"),
    ("negative null count", b"u", lambda r: utf8(r, null_count=-2), "negative null count"),
    ("nulls without validity", b"u", lambda r: utf8(r, null_count=1), "1 nulls counted but no validity buffer"),
    ("too few buffers", b"u", lambda r: array(r, 2, [None, int32s(0, 14, 25)]), "2 buffers, expected 3"),
    ("too many buffers", b"U", lambda r: array(r, 2, [None, int64s(0, 14, 25), TWO, TWO]), "4 buffers, expected 3"),
    ("no buffer list", b"u", lambda r: utf8(r, no_buffer_list=True), "no buffer list"),
    ("children", b"u", lambda r: utf8(r, n_children=1), "has no children"),
    ("no offsets", b"u", lambda r: array(r, 2, [None, None, TWO]), "no offsets buffer"),
    ("offsets decrease", b"u", lambda r: array(r, 2, [None, int32s(0, 14, 3), TWO]), "offsets decrease at element 1"),
    # the reader never reads a null's offsets, yet the text before it would end past the last
    ("offsets decrease at a null", b"u", lambda r: array(r, 2, [bytes([0b01]), int32s(0, 14, 3), TWO], null_count=1),
     "offsets decrease at element 1"),
    ("offsets decrease before the last", b"U", lambda r: array(r, 3, [None, int64s(0, 25, 14, 25), TWO]),
     "offsets decrease at element 1"),
    ("negative first offset", b"u", lambda r: array(r, 1, [None, int32s(-4, 3), TWO]), "negative offset in the offsets"),
    ("large offsets decrease", b"U", lambda r: array(r, 2, [None, int64s(0, 25, 14), TWO]), "offsets decrease"),
    ("offsets past a missing data buffer", b"u", lambda r: array(r, 2, [None, int32s(0, 14, 25), None]),
     "past a missing data buffer"),
    ("view past its buffer", b"vu",
     lambda r: array(r, 1, [None, view(b"111.444.777-35", 0, 12), TWO, int64s(25)]), "outside its data buffer"),
    ("view of a missing buffer", b"vu",
     lambda r: array(r, 1, [None, view(b"111.444.777-35", 3, 0), TWO, int64s(25)]), "outside its data buffer"),
    ("view with negative offset", b"vu",
     lambda r: array(r, 1, [None, view(b"111.444.777-35", 0, -1), TWO, int64s(25)]), "outside its data buffer"),
    ("view with negative size", b"vu",
     lambda r: array(r, 1, [None, view(b"", size=-7), int64s()]), "negative string size"),
    ("views without sizes", b"vu",
     lambda r: array(r, 1, [None, view(b"111.444.777-35", 0, 0), TWO, None]), "no buffer of data buffer sizes"),
    ("no views", b"vu", lambda r: array(r, 1, [None, None, int64s()]), "no views buffer"),
    ("integers without values", b"l", lambda r: array(r, 1, [None, None]), "no values buffer"),
]


@pytest.mark.parametrize("fmt, build, text", [m[1:] for m in MALFORMED], ids=[m[0] for m in MALFORMED])
def test_malformed_array_is_a_value_error_and_released_once(fmt, build, text):
    releases = Releases()
    exporter = ArrayExporter(schema(fmt), build(releases))
    function = qc.municipio_name if fmt == b"l" else qc.cpf_is_valid
    with pytest.raises(ValueError, match=text):
        function(exporter)
    assert releases.count == 1


def test_well_formed_hand_built_arrays_are_read():
    releases = Releases()
    exporter = ArrayExporter(schema(b"u"), array(releases, 2, [None, int32s(0, 14, 25), TWO]))
    assert qc.cpf_is_valid(exporter).to_pylist() == [True, True]
    assert releases.count == 1
    # utf8_view with one inline and one out-of-line element, sliced by one
    releases = Releases()
    views = view(b"x") + view(b"11144477735") + view(b"111.444.777-35", 0, 0)
    exporter = ArrayExporter(schema(b"vu"), array(releases, 2, [None, views, TWO, int64s(25)], offset=1))
    assert qc.cpf_format(exporter).to_pylist() == ["111.444.777-35", "111.444.777-35"]
    assert releases.count == 1
    # a null with its validity bit clear, and the view behind it is never read
    releases = Releases()
    views = view(b"111.444.777-35", 9, 9999) + view(b"11144477735")
    exporter = ArrayExporter(schema(b"vu"), array(releases, 2, [bytes([0b10]), views, int64s()], null_count=1))
    assert qc.cpf_is_valid(exporter).to_pylist() == [None, True]


WRONG_TYPES = [
    ("integers", schema(b"i"), "got int32"),
    ("binary", schema(b"z"), "got binary"),
    ("large binary", schema(b"Z"), "got large_binary"),
    ("dictionary of binary", schema(b"i", dictionary=schema(b"z")), "got dictionary<values=binary, indices=int32>"),
]


@pytest.mark.parametrize("schema_struct, text", [w[1:] for w in WRONG_TYPES], ids=[w[0] for w in WRONG_TYPES])
def test_wrong_type_is_a_type_error_naming_the_types(schema_struct, text):
    releases = Releases()
    exporter = ArrayExporter(schema_struct, utf8(releases))
    with pytest.raises(TypeError, match=text) as info:
        qc.cpf_is_valid(exporter)
    assert "text (string, large_string or string_view, or a dictionary of one of them)" in str(info.value)
    assert releases.count == 1


def test_text_where_integer_codes_are_needed():
    releases = Releases()
    with pytest.raises(TypeError, match="integers \\(int8, int16, int32, int64, uint8, uint16, uint32 or uint64\\), "
                                        "got string$"):
        qc.municipio_name(ArrayExporter(schema(b"u"), utf8(releases)))
    assert releases.count == 1


@pytest.mark.parametrize("text", ["\ud800", "111.444.777-35\udfff", "x" * 80 + "\ud800"], ids=["alone", "after", "long"])
def test_unpaired_surrogate_is_the_interpreters_encode_error(text):
    with pytest.raises(UnicodeEncodeError):
        qc.cpf_is_valid(["111.444.777-35", text])


@pytest.mark.parametrize("column", [42, "111.444.777-35", object(), {"a": 1}], ids=["int", "str", "object", "dict"])
def test_not_a_column(column):
    with pytest.raises(TypeError, match="expected a column"):
        qc.cpf_is_valid(column)


@pytest.mark.parametrize("uf, error, text", [
    ("XX", ValueError, "uf must be a state abbreviation such as 'SP', got 'XX'"),
    (None, TypeError, "uf must be a quiva.State or a column"),
    (["SP"], ValueError, "the uf column has 1 rows, fewer than the column"),
    (["SP", "SP", "SP"], ValueError, "the uf column has 3 rows, the column 2"),
], ids=["unknown-abbreviation", "none", "short", "long"])
def test_bad_uf(uf, error, text):
    with pytest.raises(error, match=text):
        qc.rg_is_valid(["1", "2"], uf)


def test_capsule_consumed_twice():
    releases = Releases()
    exporter = ArrayExporter(schema(b"u"), utf8(releases))
    schema_capsule, array_capsule = exporter.__arrow_c_array__()
    import _quiva_columns
    assert len(_quiva_columns.apply_array(0, schema_capsule, array_capsule, None)) == 2
    with pytest.raises(ValueError, match="already consumed"):
        _quiva_columns.apply_array(0, schema_capsule, array_capsule, None)
    assert releases.count == 1


def struct_of(releases, child, *, validity=None, null_count=0, length=2, offset=0):
    """A one-column table (a struct of one child) holding `child`."""
    return array(releases, length, [validity], null_count=null_count, offset=offset, children=[child])


TABLES = [
    ("null rows counted", bytes([0b01]), 1, None),
    ("null rows of unknown count", bytes([0b01]), -1, None),
    ("no null row, count unknown", bytes([0b11]), -1, [True, True]),
    ("no validity, count unknown", None, -1, [True, True]),
    ("null bit ignored when none is counted", bytes([0b01]), 0, [True, True]),
]


@pytest.mark.parametrize("validity, null_count, expected", [t[1:] for t in TABLES], ids=[t[0] for t in TABLES])
def test_one_column_table_with_null_rows(validity, null_count, expected):
    # A count of -1 means "not counted": the table may have null rows, and the rows the
    # bitmap marks null are not read as the column's values.
    releases = Releases()
    table = struct_of(releases, utf8(releases), validity=validity, null_count=null_count)
    exporter = ArrayExporter(schema(b"+s", children=[schema(b"u")]), table)
    if expected is None:
        with pytest.raises(TypeError, match="a table with null rows is not a column"):
            qc.cpf_is_valid(exporter)
    else:
        assert qc.cpf_is_valid(exporter).to_pylist() == expected
    assert releases.count == 2  # the table, and its column with it


def test_null_rows_of_a_sliced_table_are_found_in_its_window():
    releases = Releases()
    table = struct_of(releases, utf8(releases), validity=bytes([0b01]), null_count=-1, length=1)
    assert qc.cpf_is_valid(ArrayExporter(schema(b"+s", children=[schema(b"u")]), table)).to_pylist() == [True]
    releases = Releases()
    table = struct_of(releases, utf8(releases), validity=bytes([0b01]), null_count=-1, length=1, offset=1)
    with pytest.raises(TypeError, match="a table with null rows"):
        qc.cpf_is_valid(ArrayExporter(schema(b"+s", children=[schema(b"u")]), table))


PAST_ANY_BUFFER = [
    # Offsets whose element addresses would wrap past the end of memory: refused before
    # any address is computed, since the interface carries no buffer sizes to check.
    ("utf8 offset 2^62", b"u", lambda r: utf8(r, offset=2**62)),
    ("large_utf8 offset 2^61", b"U", lambda r: array(r, 2, [None, int64s(0, 14, 25), TWO], offset=2**61)),
    ("utf8_view offset 2^60", b"vu", lambda r: array(r, 1, [None, view(b"x"), int64s()], offset=2**60)),
    ("int64 offset 2^61", b"l", lambda r: array(r, 1, [None, int64s(3550308)], offset=2**61)),
]


@pytest.mark.parametrize("fmt, build", [p[1:] for p in PAST_ANY_BUFFER], ids=[p[0] for p in PAST_ANY_BUFFER])
def test_offset_past_any_buffer_is_a_value_error(fmt, build):
    releases = Releases()
    function = qc.municipio_name if fmt == b"l" else qc.cpf_is_valid
    with pytest.raises(ValueError, match="malformed Arrow array: offset plus length"):
        function(ArrayExporter(schema(fmt), build(releases)))
    assert releases.count == 1


@pytest.mark.parametrize("fmt, offsets", [(b"u", int32s(5, 5)), (b"U", int64s(3, 3, 3))], ids=["utf8", "large_utf8"])
def test_empty_texts_at_a_nonzero_offset_of_a_missing_data_buffer(fmt, offsets):
    releases = Releases()
    exporter = ArrayExporter(schema(fmt), array(releases, len(offsets) // (4 if fmt == b"u" else 8) - 1,
                                                [None, offsets, None]))
    with pytest.raises(ValueError, match="past a missing data buffer"):
        qc.cpf_format(exporter)
    assert releases.count == 1


def test_empty_texts_of_a_missing_data_buffer_are_read():
    releases = Releases()
    exporter = ArrayExporter(schema(b"u"), array(releases, 2, [None, int32s(0, 0, 0), None]))
    assert qc.cpf_remove_symbols(exporter).to_pylist() == ["", ""]
    assert releases.count == 1


@pytest.mark.parametrize("generate, n", [
    (qc.cpf_generate, 1676976733973595602),  # n * 11 wraps to a small number
    (qc.cep_generate, 2**61),  # n * 8 wraps to 0
    (qc.cep_generate, 2**40),
    (lambda n: qc.cnpj_generate(n, quiva.CnpjKind.Numeric), 2**60),
    (qc.cpf_generate, 2**63 - 1),
], ids=["cpf-wraps", "cep-wraps-to-zero", "cep-2^40", "cnpj", "cpf-largest"])
def test_generating_more_than_a_column_holds(generate, n):
    with pytest.raises(ValueError, match="too large"):
        generate(n)


@pytest.mark.parametrize("function, error", [
    (qc.cpf_format, ValueError), (qc.municipio_name, ValueError), (qc.cpf_is_valid, MemoryError),
], ids=["text", "integer-codes", "bool"])
def test_null_column_longer_than_any_result(function, error):
    # 2^62 rows of Arrow's null type carry no buffer at all: the result's size is what
    # cannot be had. Text and codes are refused before any allocation; a bitmap of 2^59
    # bytes is asked for and not given.
    if error is MemoryError and "asan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("AddressSanitizer ends the process when an allocation fails instead of throwing")
    releases = Releases()
    with pytest.raises(error):
        function(ArrayExporter(schema(b"n"), array(releases, 2**62, [])))
    assert releases.count == 1
