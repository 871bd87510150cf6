"""The payment documents of quiva_extra: access keys, boletos, PIX keys and BR Codes,
through the module — their texts, the Decimal and date values, the keyword-only
build, and round trips by hypothesis."""
import binascii
import datetime
import re
from decimal import Decimal

import pytest
from hypothesis import given, settings, strategies as st

import quiva
import quiva_extra as qx
from quiva_messages import translate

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
        "kind": "bancario", "bank": "001", "segment": None, "amount": Decimal("100.00"), "currency": "real",
        "due_date": datetime.date(2025, 2, 22), "barcode": BB_BARCODE,
    }
    assert str(fields["amount"]) == "100.00"
    assert type(fields["due_date"]) is datetime.date
    assert qx.boleto_fields(ENERGY_LINHA) == {
        "kind": "arrecadacao", "bank": None, "segment": 3, "amount": Decimal("15.00"), "currency": "real",
        "due_date": None, "barcode": ENERGY_BARCODE,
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


@pytest.mark.parametrize("amount, written", [
    (99999999999, "99999999999"), ("1234567890123", "1234567890123"), ("99999999999.5", "99999999999.5"),
    ("9999999999.99", "9999999999.99"),
], ids=["11-digits", "13-digits", "one-decimal", "two-decimals"])
def test_brcode_amounts_that_fill_the_field_are_written_back(amount, written):
    # The field holds 13 characters: two decimals where they fit, the shortest exact form
    # where they do not, so every amount parse reads is one build writes.
    payload = qx.brcode_build("fulano@example.com", amount=amount, name="Loja", city="Recife")
    assert f"54{len(written):02d}{written}" in payload
    assert qx.brcode_parse(payload)["amount"] == Decimal(written)
    assert qx.brcode_parse(brcode_with(amount=written))["amount"] == Decimal(written)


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
    # Letters beyond ASCII are taken; control and format characters are not (their own rows below).
    name=st.text(alphabet=st.characters(min_codepoint=32, max_codepoint=0x2FF, blacklist_categories=("Cc", "Cf")),
                 min_size=1, max_size=25),
    city=st.text(alphabet=st.characters(min_codepoint=32, max_codepoint=0x2FF, blacklist_categories=("Cc", "Cf")),
                 min_size=1, max_size=15),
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


# --- Every published constraint, not only the check digits -----------------------------

def chave_with(model="55", aamm="1503", number="000110093", emission="1"):
    """An RJ NF-e key of March 2015 (published field by field) with one field changed
    and its check digit written again, so that only that field can be at fault."""
    base = f"33{aamm}08370779000149{model}001{number}{emission}00241077"
    total, weight = 0, 2
    for c in reversed(base):
        total += int(c) * weight
        weight = 2 if weight == 9 else weight + 1
    return base + str(0 if total % 11 < 2 else 11 - total % 11)


def boleto_with(currency, barcode=BB_BARCODE):
    """A bank bill with another código da moeda, its general digit written again."""
    body = barcode[:3] + currency + barcode[5:]
    return body[:4] + str(mod11_bank(body)) + body[4:]


def element(tag, value):
    return f"{tag}{len(value):02d}{value}"


def brcode_with(key="123e4567-e12b-12d1-a456-426655440000", url=None, amount=None, name="Fulano de Tal",
                city="BRASILIA", txid="***"):
    """A BR Code written element by element (lengths in characters) and sealed with
    CRC16-CCITT-FALSE over its UTF-8 bytes: the manual's example when nothing changes."""
    account = element("00", "br.gov.bcb.pix") + (element("01", key) if key else "") + (
        element("25", url) if url else "")
    body = (element("00", "01") + element("26", account) + element("52", "0000") + element("53", "986")
            + (element("54", amount) if amount else "") + element("58", "BR") + element("59", name)
            + element("60", city) + element("62", element("05", txid)) + "6304")
    return body + f"{binascii.crc_hqx(body.encode(), 0xFFFF):04X}"


def test_the_builders_can_fail():
    assert chave_with() == "33150308370779000149550010001100931002410775"
    assert chave_with(emission="2") != "33150308370779000149550010001100931002410775"
    assert boleto_with("9") == BB_BARCODE and boleto_with("0") != BB_BARCODE
    assert brcode_with() == MANUAL_BRCODE and brcode_with(name="Fulano") != MANUAL_BRCODE


TPEMIS = "Chave de acesso emission type (tpEmis) is not one its model uses"
CURRENCY = "Boleto currency digit (código da moeda) must be 9 (real) or 0 (another currency)"


# The rows the audit found valid that the published rules refuse; each is a strict
# message, and the lenient check says invalid.
@pytest.mark.parametrize("function, text, message", [
    ("chave", chave_with(emission="0"), TPEMIS),
    ("chave", chave_with(emission="8"), TPEMIS),
    ("chave", chave_with(model="57", emission="2"), TPEMIS),
    ("chave", chave_with(model="63", aamm="1803", emission="9"), TPEMIS),
    ("chave", chave_with(number="000000000"), "Chave de acesso number must be 000000001 to 999999999"),
    ("boleto", boleto_with("5"), CURRENCY),
    ("boleto", boleto_with("1"), CURRENCY),
    ("brcode", brcode_with(key="not a key"), "BR Code key is not a valid PIX key"),
    ("brcode", brcode_with(txid="abc-123"), "BR Code txid must be 1 to 25 letters and digits, or ***"),
    ("brcode", brcode_with(url="pix.example.com/qr/1"),
     "BR Code carries both a key and a URL: a static code has a key, a dynamic one a URL"),
    ("brcode", brcode_with(name="A\x00\nB\u202e"),
     "BR Code merchant name must have 1 to 25 characters, with no control or format characters"),
    ("brcode", brcode_with(city="Rio\u2066"),
     "BR Code merchant city must have 1 to 15 characters, with no control or format characters"),
    ("brcode", brcode_with(amount="12345678901234"), "BR Code amount is too long for the field's 13 characters"),
], ids=["nfe-tpemis-0", "nfe-tpemis-8", "cte-tpemis-2", "bpe-tpemis-9", "nnf-0", "boleto-currency-5",
        "boleto-currency-1", "brcode-key", "brcode-txid", "brcode-key-and-url",
        "brcode-name-controls", "brcode-city-isolate", "brcode-amount-14-digits"])
def test_published_constraints_refused(function, text, message):
    check = qx.brcode_parse if function == "brcode" else getattr(qx, f"{function}_is_valid_strict")
    with pytest.raises(ValueError) as raised:
        check(text)
    assert str(raised.value) == message
    assert getattr(qx, f"{function}_is_valid")(text) is False
    assert translate(message, "pt-BR") != message


def test_boleto_of_another_currency():
    other = boleto_with("0")
    assert qx.boleto_is_valid_strict(other) is None
    fields = qx.boleto_fields(qx.boleto_to_linha(other))
    assert (fields["currency"], fields["amount"], fields["bank"]) == ("other", None, "001")
    assert fields["due_date"] == datetime.date(2025, 2, 22)


@pytest.mark.parametrize("arguments, message", [
    ({"name": "A\x00\nB\u202e"},
     "BR Code merchant name must have 1 to 25 characters, with no control or format characters"),
    ({"city": "S\u200bP"}, "BR Code merchant city must have 1 to 15 characters, with no control or format characters"),
    ({"amount": 99999999999999}, "BR Code amount is too long for the field's 13 characters"),
    ({"amount": "99999999999.55"}, "BR Code amount is too long for the field's 13 characters"),
    ({"key": "not a key"}, "BR Code key is not a valid PIX key"),
    ({"txid": "abc-123"}, "BR Code txid must be 1 to 25 letters and digits, or ***"),
], ids=["name-controls", "city-zero-width", "amount-14-digits", "amount-14-characters", "key", "txid"])
def test_brcode_build_messages(arguments, message):
    base = {"key": "fulano@example.com", "name": "Loja", "city": "Recife"}
    base.update(arguments)
    key = base.pop("key")
    with pytest.raises(ValueError) as raised:
        qx.brcode_build(key, **base)
    assert str(raised.value) == message


# What parse accepts, build writes back; what build refuses, parse refuses.
@settings(max_examples=300, deadline=None, derandomize=True, database=None)
@given(whole=st.text(alphabet="0123456789", min_size=1, max_size=17),
       decimals=st.sampled_from(["", ".5", ".05", ".50"]),
       name=st.text(alphabet=st.characters(max_codepoint=0x2070), min_size=1, max_size=26))
def test_brcode_parse_and_build_agree(whole, decimals, name):
    # The text as build writes the value: two decimals where they fit the 13 characters,
    # the shortest exact form where they do not (build is given the value, not the text).
    written = f"{Decimal(whole + decimals):.2f}"
    amount = written if len(written) <= 13 else written.rstrip("0").rstrip(".")
    payload = brcode_with(amount=amount, name=name)
    try:
        fields = qx.brcode_parse(payload)
    except ValueError as refused:
        parse_error = str(refused)
    else:
        parse_error = None
    try:
        built = qx.brcode_build(fields["key"] if parse_error is None else "123e4567-e12b-12d1-a456-426655440000",
                                amount=amount, name=name, city="BRASILIA")
    except ValueError as refused:
        build_error = str(refused)
    else:
        build_error = None
    assert parse_error == build_error
    if parse_error is None:
        assert qx.brcode_parse(built) == {**fields, "crc": built[-4:]}
        assert len(amount) <= 13


# The models' first months, from the ajustes SINIEF that instituted them (NF-e: the
# MOC's example key), and each model's emission types from its MOC: an oracle apart
# from the core's own table.
MODELS = {55: ((2006, 4), "12345679"), 65: ((2017, 2), "12345679"), 57: ((2007, 10), "134578"),
          67: ((2017, 10), "134578"), 58: ((2010, 12), "123"), 63: ((2017, 4), "12"), 66: ((2019, 4), "12"),
          62: ((2022, 4), "12")}


@settings(max_examples=400, deadline=None, derandomize=True, database=None)
@given(model=st.sampled_from(sorted(MODELS)))
def test_chave_generate_every_constraint(model):
    key = qx.chave_generate(model)
    assert qx.chave_is_valid_strict(key) is None
    fields = qx.chave_fields(key)
    first, types = MODELS[model]
    today = datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=-3))).date()
    assert first <= (fields["year"], fields["month"]) <= (today.year, today.month)
    assert str(fields["emission_type"]) in types
    assert 1 <= fields["number"] <= 999_999_999


@settings(max_examples=200, deadline=None, derandomize=True, database=None)
@given(bank_barcodes(), st.sampled_from("0123456789"))
def test_boleto_currency_digit(drawn, currency):
    barcode = boleto_with(currency, drawn[0])
    assert qx.boleto_is_valid(barcode) is (currency in "09")
    if currency in "09":
        fields = qx.boleto_fields(barcode)
        assert fields["currency"] == ("real" if currency == "9" else "other")
        assert fields["amount"] == (Decimal(drawn[2]) / 100 if drawn[2] and currency == "9" else None)
        assert qx.boleto_to_barcode(qx.boleto_to_linha(barcode)) == barcode


# The same answers on every surface: the scalar functions, the column functions, the
# command line's counts and a Pydantic field.
SURFACE_ROWS = [
    ("chave", chave_with(emission="0"), TPEMIS),
    ("chave", chave_with(number="000000000"), "Chave de acesso number must be 000000001 to 999999999"),
    ("chave", chave_with(), None),
    ("boleto", boleto_with("5"), CURRENCY),
    ("boleto", boleto_with("0"), None),
]


@pytest.mark.parametrize("document, text, message", SURFACE_ROWS,
                         ids=["chave-tpemis", "chave-number", "chave-valid", "boleto-currency-5", "boleto-currency-0"])
def test_surfaces_agree(tmp_path, document, text, message):
    pa = pytest.importorskip("pyarrow")
    qc = pytest.importorskip("quiva_columns")
    pydantic = pytest.importorskip("pydantic")
    from typing import Annotated

    from quiva_pydantic import Document
    valid = message is None
    assert getattr(qx, f"{document}_is_valid")(text) is valid
    assert getattr(qc, f"{document}_is_valid")(pa.array([text])).to_pylist() == [valid]
    assert getattr(qc, f"{document}_is_valid_strict")(pa.array([text])).to_pylist() == [valid]
    adapter = pydantic.TypeAdapter(Annotated[str, Document(document)])
    if valid:
        adapter.validate_python(text)
    else:
        with pytest.raises(pydantic.ValidationError) as raised:
            adapter.validate_python(text)
        assert raised.value.errors()[0]["msg"] == message
    click = pytest.importorskip("click")  # noqa: F841
    pytest.importorskip("rich")  # the command line's own, with click and pyarrow
    from quiva_cli.main import cli
    from support import cli_runner
    source = tmp_path / "in.csv"
    source.write_text(f"value\n{text}\n", encoding="utf-8")
    done = cli_runner().invoke(cli, ["check", document, str(source), "-c", "value"], catch_exceptions=False)
    counts = [line for line in done.stdout.splitlines() if line.startswith("│")][-1]
    assert [int(n) for n in re.findall(r"\d+", counts)[:4]] == [1, int(valid), int(not valid), 0]
