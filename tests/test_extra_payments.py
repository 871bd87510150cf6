"""The payment documents of quiva_extra: access keys, boletos, PIX keys and BR Codes,
through the module — their texts, the Decimal and date values, the keyword-only
build, and round trips by hypothesis."""
import datetime
from decimal import Decimal

import pytest
from hypothesis import given, settings, strategies as st

import quiva
import quiva_extra as qx

MOC_EXAMPLE = "52060433009911002506550120000007800267301615"
BB_LINHA = "00190000090222222222222222222170910000000010000"
BB_BARCODE = "00199100000000100000000002222222222222222217"
ENERGY_LINHA = "836300000004150000482029601151234569789012345672"
ENERGY_BARCODE = "83630000000150000482026011512345678901234567"
MANUAL_BRCODE = ("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                 "5913Fulano de Tal6008BRASILIA62070503***63041D3D")


@pytest.mark.parametrize("function, text, message", [
    ("chave", "123", "Chave de acesso must contain exactly 44 characters"),
    ("chave", MOC_EXAMPLE[:-1] + "4", "Chave de acesso check digit is invalid"),
    ("chave", "99" + MOC_EXAMPLE[2:], "Chave de acesso UF code is not an IBGE state code"),
    ("boleto", "123", "Boleto must contain 44 digits (barcode) or 47 or 48 digits (linha digitável)"),
    ("boleto", BB_BARCODE[:-1] + "8", "Boleto check digit is invalid"),
    ("boleto", BB_LINHA[:9] + "8" + BB_LINHA[10:], "Boleto linha digitável field check digit is invalid"),
], ids=["chave-length", "chave-check", "chave-uf", "boleto-length", "boleto-check", "boleto-field"])
def test_strict_messages(function, text, message):
    with pytest.raises(ValueError) as raised:
        getattr(qx, f"{function}_is_valid_strict")(text)
    assert str(raised.value) == message
    assert getattr(qx, f"{function}_is_valid")(text) is False


def test_chave_fields_give_quivas_state_and_the_model_name():
    fields = qx.chave_fields("# " + qx.chave_format(MOC_EXAMPLE) + ".")
    assert fields == {
        "uf": quiva.State.GO, "year": 2006, "month": 4, "emitter": "33009911002506", "model": "NF-e",
        "series": 12, "number": 780, "emission_type": 0, "code": "26730161", "check_digit": 5,
    }
    assert fields["uf"] is quiva.State.GO
    assert qx.chave_fields(MOC_EXAMPLE[:-1] + "4") is None


@pytest.mark.parametrize("model, name", [
    (55, "NF-e"), (65, "NFC-e"), (57, "CT-e"), (67, "CT-e OS"), (58, "MDF-e"), (63, "BP-e"), (66, "NF3e"),
    (62, "NFCom"),
], ids=lambda v: str(v))
def test_chave_generate_by_model(model, name):
    key = qx.chave_generate(model)
    assert qx.chave_is_valid_strict(key) is None
    assert qx.chave_fields(key)["model"] == name
    assert qx.chave_fields(qx.chave_generate(model=model))["model"] == name


def test_chave_generate_defaults_and_refusals():
    assert qx.chave_fields(qx.chave_generate())["model"] == "NF-e"
    assert qx.chave_fields(qx.chave_generate(None))["model"] == "NF-e"
    for model in (56, 1000):
        with pytest.raises(ValueError, match="model is not a known document model"):
            qx.chave_generate(model)
    with pytest.raises(OverflowError):
        qx.chave_generate(-1)
    with pytest.raises(TypeError):
        qx.chave_generate("55")
    with pytest.raises(TypeError):
        qx.chave_generate(55, 1)


def test_boleto_fields_give_decimal_and_date():
    fields = qx.boleto_fields(BB_LINHA)
    assert fields == {
        "kind": "bancario", "bank": "001", "segment": None, "amount": Decimal("100.00"),
        "due_date": datetime.date(2025, 2, 22), "barcode": BB_BARCODE,
    }
    assert str(fields["amount"]) == "100.00"
    assert type(fields["due_date"]) is datetime.date
    assert qx.boleto_fields(ENERGY_LINHA) == {
        "kind": "arrecadacao", "bank": None, "segment": 3, "amount": Decimal("15.00"), "due_date": None,
        "barcode": ENERGY_BARCODE,
    }
    assert qx.boleto_fields("0" * 47) is None


def test_boleto_conversions_and_format():
    assert qx.boleto_to_barcode(BB_LINHA) == BB_BARCODE
    assert qx.boleto_to_linha(BB_BARCODE) == BB_LINHA
    assert qx.boleto_format(BB_BARCODE) == "00190.00009 02222.222222 22222.222170 9 10000000010000"
    assert qx.boleto_format(ENERGY_BARCODE) == "83630000000-4 15000048202-9 60115123456-9 78901234567-2"
    assert qx.boleto_is_valid_strict(qx.boleto_format(ENERGY_BARCODE)) is None
    assert qx.boleto_remove_symbols("00190.00009 0") == "00190000090"
    assert qx.boleto_to_linha("nothing") is None


def mod10(digits):
    total, weight = 0, 2
    for c in reversed(digits):
        product = int(c) * weight
        total += product - 9 if product > 9 else product
        weight = 3 - weight
    return (10 - total % 10) % 10


def mod11_utility(digits):
    total, weight = 0, 2
    for c in reversed(digits):
        total += int(c) * weight
        weight = 2 if weight == 9 else weight + 1
    remainder = total % 11
    return 0 if remainder < 2 else 11 - remainder


def mod11_bank(digits):
    total, weight = 0, 2
    for c in reversed(digits):
        total += int(c) * weight
        weight = 2 if weight == 9 else weight + 1
    dv = 11 - total % 11
    return 1 if dv >= 10 else dv


digits = st.text(alphabet="0123456789", min_size=1, max_size=1)


@st.composite
def bank_barcodes(draw):
    bank = draw(st.text(alphabet="0123456789", min_size=3, max_size=3).filter(lambda b: b[0] != "8"))
    factor = draw(st.integers(0, 9999))
    cents = draw(st.integers(0, 10**10 - 1))
    free = draw(st.text(alphabet="0123456789", min_size=25, max_size=25))
    body = f"{bank}9{factor:04d}{cents:010d}{free}"
    return body[:4] + str(mod11_bank(body)) + body[4:], factor, cents


@settings(max_examples=200, deadline=None)
@given(bank_barcodes())
def test_bank_barcode_linha_round_trip(drawn):
    barcode, factor, cents = drawn
    linha = qx.boleto_to_linha(barcode)
    assert len(linha) == 47
    assert qx.boleto_to_barcode(linha) == barcode
    assert qx.boleto_to_barcode(qx.boleto_format(barcode)) == barcode
    fields = qx.boleto_fields(linha)
    assert fields["amount"] == (Decimal(cents) / 100 if cents else None)
    expected = (datetime.date(2025, 2, 22) + datetime.timedelta(days=factor - 1000)) if factor >= 1000 else None
    assert fields["due_date"] == expected


@st.composite
def utility_barcodes(draw):
    segment = draw(st.sampled_from("1234567"))
    identifier = draw(st.sampled_from("67"))  # mod 10; the mod-11 ones are rows of the core's tests
    rest = draw(st.text(alphabet="0123456789", min_size=40, max_size=40))
    body = f"8{segment}{identifier}{rest}"
    return body[:3] + str(mod10(body)) + body[3:]


@settings(max_examples=200, deadline=None)
@given(st.sampled_from("1234567"), st.sampled_from("89"), st.text(alphabet="0123456789", min_size=40, max_size=40))
def test_utility_mod11_barcode_linha_round_trip(segment, identifier, rest):
    body = f"8{segment}{identifier}{rest}"
    barcode = body[:3] + str(mod11_utility(body)) + body[3:]
    linha = qx.boleto_to_linha(barcode)
    assert qx.boleto_to_barcode(linha) == barcode
    blocks = [linha[i * 12:i * 12 + 11] for i in range(4)]
    assert [linha[i * 12 + 11] for i in range(4)] == [str(mod11_utility(b)) for b in blocks]
    assert qx.boleto_fields(linha)["amount"] == (Decimal(int(barcode[4:15])) / 100 if identifier == "8" else None)


@settings(max_examples=200, deadline=None)
@given(utility_barcodes(), st.data())
def test_utility_barcode_linha_round_trip_and_mutations(barcode, data):
    linha = qx.boleto_to_linha(barcode)
    assert len(linha) == 48 and qx.boleto_to_barcode(linha) == barcode
    # Any digit of the linha but the layout's first and third changed: refused, by
    # the block's mod-10 digit or by the general one.
    at = data.draw(st.sampled_from([i for i in range(48) if i not in (0, 2)]))
    new = data.draw(st.sampled_from([d for d in "0123456789" if d != linha[at]]))
    assert not qx.boleto_is_valid(linha[:at] + new + linha[at + 1:])


# Weights 2-9 modulo 11 move the remainder on any one-digit change; the check digit
# shows the move unless both remainders are 0 and 1, which give the same digit 0. So a
# key whose check digit is not 0 refuses every one-digit change.
@settings(max_examples=200, deadline=None)
@given(st.data())
def test_chave_one_digit_mutations_are_refused(data):
    key = qx.chave_generate(data.draw(st.sampled_from([55, 65, 57, 67, 58, 63, 66, 62])))
    at = data.draw(st.integers(0, 43))
    new = data.draw(st.sampled_from([d for d in "0123456789" if d != key[at]]))
    mutated = key[:at] + new + key[at + 1:]
    if key[-1] != "0" or at == 43:
        assert not qx.chave_is_valid(mutated)
    else:
        assert qx.chave_is_valid(mutated) == (qx.chave_fields(mutated) is not None)


@pytest.mark.parametrize("key, kind, normalized", [
    ("12345678909", "cpf", "12345678909"),
    ("123.456.789-09", None, "12345678909"),
    ("11.222.333/0001-81", None, "11222333000181"),
    ("12ABC34501DE35", "cnpj", "12ABC34501DE35"),
    ("Fulano@Example.com", None, "fulano@example.com"),
    ("(11) 91234-5678", None, "+5511912345678"),
    ("+5511912345678", "telefone", "+5511912345678"),
    ("123e4567-e12b-12d1-a456-426655440000", "aleatoria", "123e4567-e12b-12d1-a456-426655440000"),
    ("ISENTO", None, None),
], ids=lambda v: str(v))
def test_pix_keys(key, kind, normalized):
    assert qx.pix_key_kind(key) == kind
    assert qx.pix_key_is_valid(key) is (kind is not None)
    assert qx.pix_key_normalize(key) == normalized
    if normalized is not None:
        assert qx.pix_key_kind(normalized) is not None


def test_brcode_parse_of_the_manuals_example():
    fields = qx.brcode_parse(MANUAL_BRCODE)
    assert fields == {
        "key": "123e4567-e12b-12d1-a456-426655440000", "url": None, "info": None, "initiation": None,
        "category": "0000", "amount": None, "name": "Fulano de Tal", "city": "BRASILIA", "postal_code": None,
        "txid": "***", "crc": "1D3D",
    }
    assert qx.brcode_is_valid(MANUAL_BRCODE)
    assert qx.brcode_build("123e4567-e12b-12d1-a456-426655440000", name="Fulano de Tal",
                           city="BRASILIA") == MANUAL_BRCODE
    assert not qx.brcode_is_valid(MANUAL_BRCODE[:-1] + "E")
    with pytest.raises(ValueError, match="^BR Code CRC does not match its payload$"):
        qx.brcode_parse(MANUAL_BRCODE[:-1] + "E")


@pytest.mark.parametrize("amount, written", [
    (10, "10.00"), (Decimal("10.5"), "10.50"), ("0.01", "0.01"), (None, None),
], ids=["int", "decimal", "str", "none"])
def test_brcode_build_amounts(amount, written):
    payload = qx.brcode_build("fulano@example.com", amount=amount, name="Loja", city="Recife", txid="A1")
    parsed = qx.brcode_parse(payload)
    assert parsed["amount"] == (None if written is None else Decimal(written))
    assert (written is None) == ("54" + f"{len(written or ''):02d}" + (written or "") not in payload)


@pytest.mark.parametrize("arguments, error", [
    ({"amount": 1.5}, TypeError),  # a binary float holds no exact cents
    ({"amount": "-1"}, ValueError),
    ({"amount": True}, TypeError),
    ({"amount": 1.5j}, TypeError),
    ({"name": ""}, ValueError),
    ({"city": "C" * 16}, ValueError),
    ({"txid": "a b"}, ValueError),
    ({"key": "not a key"}, ValueError),
], ids=["float", "negative", "bool", "complex", "empty-name", "long-city", "txid", "key"])
def test_brcode_build_refusals(arguments, error):
    base = {"key": "fulano@example.com", "name": "Loja", "city": "Recife"}
    base.update(arguments)
    key = base.pop("key")
    with pytest.raises(error):
        qx.brcode_build(key, **base)


def test_brcode_build_keyword_only_and_required():
    with pytest.raises(TypeError, match=r"takes 1 positional arguments but 3 were given"):
        qx.brcode_build("fulano@example.com", "Loja", "Recife")
    with pytest.raises(TypeError, match=r"missing 2 required keyword-only arguments: 'name' and 'city'"):
        qx.brcode_build("fulano@example.com")
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'key'"):
        qx.brcode_build(name="Loja", city="Recife")


printable = st.text(alphabet=st.characters(min_codepoint=32, max_codepoint=126), min_size=1)


@settings(max_examples=200, deadline=None)
@given(
    key=st.sampled_from(["12345678909", "fulano@example.com", "+5511912345678",
                         "123e4567-e12b-12d1-a456-426655440000", "11222333000181"]),
    cents=st.none() | st.integers(0, 10**12 - 1),  # the amount field holds at most 13 characters
    name=st.text(alphabet=st.characters(min_codepoint=32, max_codepoint=0x2FF), min_size=1, max_size=25),
    city=st.text(alphabet=st.characters(min_codepoint=32, max_codepoint=0x2FF), min_size=1, max_size=15),
    txid=st.just("***") | st.text(alphabet="abcXYZ0189", min_size=1, max_size=25),
)
def test_brcode_build_parse_round_trip(key, cents, name, city, txid):
    amount = None if cents is None else Decimal(cents) / 100
    payload = qx.brcode_build(key, amount=amount, name=name, city=city, txid=txid)
    assert qx.brcode_is_valid(payload)
    fields = qx.brcode_parse(payload)
    assert (fields["key"], fields["amount"], fields["name"], fields["city"], fields["txid"]) == (
        key, amount, name, city, txid)
    assert qx.brcode_build(fields["key"], amount=fields["amount"], name=fields["name"], city=fields["city"],
                           txid=fields["txid"]) == payload
