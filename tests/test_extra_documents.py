"""quiva_extra through the module: each document's strict messages in quiva's order,
the lenient reading, the canonical form, remove_symbols, generate and the helpers. The
rules themselves are tested in the core's GoogleTests; these rows prove what Python
sees: the exact texts, the types, None where nothing is found."""
import pytest

import quiva
import quiva_extra as qx

# (document, text, the strict message or None when valid); one row per message, in the
# order the strict reading checks them, and the written and bare forms of a valid value.
TELEFONE_LENGTH = "Telefone must contain 10 or 11 digits with the DDD, or be a non-geographic number"
TELEFONE_FORMAT = ("Telefone format must be (##) #####-####, (##) ####-####, 0#00 ### ####, ####-####, "
                   "+55 and 10 or 11 digits, or the digits alone")

STRICT_ROWS = [
    ("pis", "123.45678.91-9", None),
    ("pis", "12345678919", None),
    ("pis", "1234567891", "PIS must contain exactly 11 digits"),
    ("pis", "123.456.789-19", "PIS format must be ###.#####.##-# or 11 digits"),
    ("pis", " 120.56412.54-5 ", "PIS format must be ###.#####.##-# or 11 digits"),  # spaces around it
    ("pis", "1234567891a", "PIS contains invalid characters"),
    ("pis", "00000000000", "PIS with all equal digits is invalid"),
    ("pis", "12345678910", "PIS check digit is invalid"),
    ("cnh", "68282330246", None),
    ("cnh", "6828233024", "CNH must contain exactly 11 digits"),
    ("cnh", "682823302-46", "CNH format must be its 11 digits without separators"),
    ("cnh", "123.456.789-00", "CNH format must be its 11 digits without separators"),
    ("cnh", "6828233024a", "CNH contains invalid characters"),
    ("cnh", "11111111111", "CNH with all equal digits is invalid"),
    ("cnh", "87210639900", "CNH check digits are invalid"),
    ("titulo", "0043 5687 0906", None),
    ("titulo", "004356870906", None),
    ("titulo", "0043568709061", "Título de eleitor must contain exactly 12 digits"),
    ("titulo", "0043.5687.0906", "Título de eleitor format must be #### #### #### or 12 digits"),
    ("titulo", "00435687090a", "Título de eleitor contains invalid characters"),
    ("titulo", "004356872906", "Título de eleitor UF code must be 01 to 28"),
    ("titulo", "004356870907", "Título de eleitor check digits are invalid"),
    ("renavam", "00639884962", None),
    ("renavam", "639884962", None),
    ("renavam", "1234567890", "RENAVAM must contain exactly 11 digits, or 9 for a code issued before 2013"),
    ("renavam", "1234567890a", "RENAVAM contains invalid characters"),
    ("renavam", "000000000", "RENAVAM with all equal digits is invalid"),
    ("renavam", "639884963", "RENAVAM check digit is invalid"),
    ("cns", "898 0000 0004 3208", None),
    ("cns", "898000000043208", None),
    ("cns", "8980000000432081", "CNS must contain exactly 15 digits"),
    ("cns", "898.0000.0004.3208", "CNS format must be ### #### #### #### or 15 digits"),
    ("cns", "89800000004320a", "CNS contains invalid characters"),
    ("cns", "398000000043208", "CNS must begin with 1, 2, 7, 8 or 9"),
    ("cns", "100000000060008", "CNS check digits are invalid"),
    ("certidao", "104539 01 55 2013 1 00012 021 0000123 21", None),
    ("certidao", "10453901552013100012021000012321", None),
    ("certidao", "1045390155201310001202100001232", "Certidão must contain exactly 32 digits"),
    ("certidao", "104539.01.55.2013.1.00012.021.0000123-21",
     "Certidão format must be ###### ## ## #### # ##### ### ####### ## or 32 digits"),
    ("certidao", "1045390155201310001202100001232a", "Certidão contains invalid characters"),
    ("certidao", "0" * 32, "Certidão with all equal digits is invalid"),
    ("certidao", "10453900552013100012021000012340", "Certidão acervo must be 01 to 99"),
    ("certidao", "10453901002013100012021000012376",
     "Certidão serviço must be 55 (civil registry of natural persons)"),
    ("certidao", "10453901552013000012021000012387", "Certidão tipo do livro must be 1 to 9"),
    ("certidao", "10453901552013100012021000012322", "Certidão check digits are invalid"),
    ("placa", "ABC-1234", None),
    ("placa", "ABC1D23", None),
    ("placa", "ABC123", "Placa must contain exactly 7 characters"),
    ("placa", "abc1234", "Placa contains invalid characters"),
    ("placa", "ABC12D3", "Placa format must be AAA9999, AAA-9999, AAA9A99 or AAA-9A99"),
    ("telefone", "(11) 91234-5678", None),
    ("telefone", "+551131234567", None),
    ("telefone", "0800 123 4567", None),
    ("telefone", "08001234567", None),
    ("telefone", "4004-0001", None),
    ("telefone", "113123456", TELEFONE_LENGTH),
    ("telefone", "3123-4567", TELEFONE_LENGTH),          # a local number without its DDD
    ("telefone", "1191234567a", "Telefone contains invalid characters"),
    ("telefone", "11 91234-5678", TELEFONE_FORMAT),
    # The right digits in another layout: the layout is at fault, not the count.
    ("telefone", "+55 11 91234-5678", TELEFONE_FORMAT),
    ("telefone", "0800-123-4567", TELEFONE_FORMAT),
    ("telefone", "10912345678", "Telefone DDD is not in use"),
    ("telefone", "1181234567",
     "Telefone number must be 9 digits starting with 9 or 8 digits starting with 2 to 5"),
    ("telefone", "0700 123 4567", "Telefone non-geographic code is not in use"),
    ("processo", "0058967-77.2016.8.19.0000", None),
    ("processo", "00589677720168190000", None),
    ("processo", "58967-77.2016.8.19.0000", "Processo must contain exactly 20 digits"),
    ("processo", "0058967.77-2016.8.19.0000", "Processo format must be #######-##.####.#.##.#### or 20 digits"),
    ("processo", "0058967772016.8.19.0000", "Processo format must be #######-##.####.#.##.#### or 20 digits"),
    ("processo", "0058967772016819000a", "Processo contains invalid characters"),
    ("processo", "0000001-31.2010.0.00.0000", "Processo segment (J) must be 1 to 9"),
    ("processo", "0000001-46.2010.2.75.6444", "Processo court (TR) of the CNJ (J 2) must be 00"),
    ("processo", "0000001-96.2010.8.99.0100", "Processo court (TR) of the state justice (J 8) must be 01 to 27"),
    ("processo", "0000001-42.2010.9.01.0100",
     "Processo court (TR) of the state military justice (J 9) must be 13, 21 or 26"),
    ("processo", "0000001-54.2010.2.00.0100",
     "Processo origin (OOOO) of a superior court or council (TR 00 or 90) must be 0000"),
    ("processo", "0058967-78.2016.8.19.0000", "Processo check digits are invalid"),
]

DOCUMENTS = ["pis", "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone", "processo"]


def fn(document, operation):
    return getattr(qx, f"{document}_{operation}")


@pytest.mark.parametrize("document, text, message", STRICT_ROWS, ids=[f"{d}-{t}" for d, t, _ in STRICT_ROWS])
def test_strict_reading_names_the_first_fault(document, text, message):
    if message is None:
        assert fn(document, "is_valid_strict")(text) is None
        assert fn(document, "is_valid")(text) is True
    else:
        with pytest.raises(ValueError) as raised:
            fn(document, "is_valid_strict")(text)
        assert str(raised.value) == message and type(raised.value) is ValueError


# (document, a text the lenient reading takes, its canonical form, its remove_symbols)
LENIENT_ROWS = [
    ("pis", " PIS: 123 456 789 19 ", "123.45678.91-9", "12345678919"),
    ("cnh", "682.823.302-46", "68282330246", "68282330246"),
    ("titulo", "0043-5687-0906", "0043 5687 0906", "004356870906"),
    ("titulo", "4356870906", "0043 5687 0906", "4356870906"),   # the zeros the TSE drops on issue
    ("renavam", "6398849-62", "00639884962", "639884962"),  # a legacy code gains its zeros
    ("cns", "898-0000-0004-3208", "898 0000 0004 3208", "898000000043208"),
    ("certidao", "104539.01.55.2013.1.00012.021.0000123-21", "104539 01 55 2013 1 00012 021 0000123 21",
     "10453901552013100012021000012321"),
    ("placa", "abc 1234", "ABC-1234", "ABC1234"),
    ("placa", "abc-1d23", "ABC1D23", "ABC1D23"),
    ("telefone", "+55 (11) 91234-5678", "(11) 91234-5678", "5511912345678"),
    ("telefone", "0 11 3123.4567", "(11) 3123-4567", "01131234567"),
    ("processo", "0058967 77 2016 8 19 0000", "0058967-77.2016.8.19.0000", "00589677720168190000"),
    ("processo", "58967-77.2016.8.19.0000", "0058967-77.2016.8.19.0000", "589677720168190000"),  # zeros hidden
]


@pytest.mark.parametrize("document, text, formatted, bare", LENIENT_ROWS, ids=[f"{r[0]}-{r[1]}" for r in LENIENT_ROWS])
def test_lenient_reading_format_and_remove_symbols(document, text, formatted, bare):
    assert fn(document, "is_valid")(text) is True
    assert fn(document, "format")(text) == formatted
    assert fn(document, "remove_symbols")(text) == bare
    # The canonical form is itself read strictly.
    assert fn(document, "is_valid_strict")(formatted) is None


# Texts whose digits are of the wrong count: format has nothing to give.
@pytest.mark.parametrize("document, text", [
    ("pis", "1234567891"), ("cnh", ""), ("titulo", "0043568709061"), ("renavam", "1234567890"),
    ("cns", "8980000000432081"), ("certidao", "1" * 31), ("placa", "ABC-12345"), ("telefone", "113123456"),
    ("processo", "589677720168190000"),   # zeros hidden, but the sequence is not a group of its own
], ids=DOCUMENTS)
def test_format_gives_none_without_the_document(document, text):
    assert fn(document, "format")(text) is None
    assert fn(document, "is_valid")(text) is False


# Where the digits are there but the value is wrong, the digit documents still format
# (as quiva's cpf_format does); the documents read by their rule give None.
@pytest.mark.parametrize("document, text, formatted", [
    ("pis", "12345678910", "123.45678.91-0"),
    ("processo", "00589677820168190000", "0058967-78.2016.8.19.0000"),
    ("telefone", "10912345678", None),
    ("placa", "ABC12D3", None),
])
def test_format_of_an_invalid_value(document, text, formatted):
    assert fn(document, "format")(text) == formatted


@pytest.mark.parametrize("document", DOCUMENTS)
def test_generated_values_are_valid_and_canonical(document):
    values = {fn(document, "generate")() for _ in range(200)}
    assert len(values) > 150  # drawn, not repeated
    for value in values:
        assert type(value) is str
        assert fn(document, "is_valid_strict")(value) is None
        assert fn(document, "remove_symbols")(value) == value


# ---------------------------------------------------------------------------------
# The helpers


@pytest.mark.parametrize("text, state", [
    ("0043 5687 0906", quiva.State.SC),
    ("100000010116", quiva.State.SP),
    ("100000010213", quiva.State.MG),
    ("102385010671", quiva.State.PR),
    ("100000012801", None),           # enrolled abroad
    ("004356870907", None),           # invalid
], ids=["SC", "SP", "MG", "PR", "abroad", "invalid"])
def test_titulo_uf_is_the_quiva_state_itself(text, state):
    assert qx.titulo_uf(text) is state


def test_titulo_uf_of_generated_values_covers_every_state_and_abroad():
    # States have no hash: compared by identity.
    found = {id(qx.titulo_uf(qx.titulo_generate())) for _ in range(2000)}
    assert found == {id(state) for state in quiva.all_states()} | {id(None)}


@pytest.mark.parametrize("text, kind", [
    ("898 0000 0004 3208", "provisorio"),
    ("100000000060018", "definitivo"),
    ("898000000043209", None),
    ("", None),
])
def test_cns_kind(text, kind):
    assert qx.cns_kind(text) == kind


def test_certidao_fields():
    assert qx.certidao_fields("104539 01 55 2013 1 00012 021 0000123 21") == {
        "serventia": 104539, "acervo": 1, "servico": 55, "ano": 2013, "tipo_livro": 1,
        "livro": 12, "folha": 21, "termo": 123,
    }
    assert list(qx.certidao_fields(qx.certidao_generate())) == [
        "serventia", "acervo", "servico", "ano", "tipo_livro", "livro", "folha", "termo"]
    assert qx.certidao_fields("10453901552013100012021000012322") is None


@pytest.mark.parametrize("text, kind, mercosul", [
    ("ABC-1234", "antiga", "ABC1C34"),
    ("abc1034", "antiga", "ABC1A34"),
    ("abc 1934", "antiga", "ABC1J34"),
    ("ABC1D23", "mercosul", "ABC1D23"),
    ("ABC12D3", None, None),
    ("", None, None),
])
def test_placa_kind_and_to_mercosul(text, kind, mercosul):
    assert qx.placa_kind(text) == kind
    assert qx.placa_to_mercosul(text) == mercosul


@pytest.mark.parametrize("text, kind, state, e164", [
    ("(11) 91234-5678", "movel", quiva.State.SP, "+5511912345678"),
    ("(61) 3123-4567", "fixo", quiva.State.DF, "+556131234567"),
    ("+55 21 3123 4567", "fixo", quiva.State.RJ, "+552131234567"),
    ("0 21 91234-5678", "movel", quiva.State.RJ, "+5521912345678"),
    ("(20) 91234-5678", None, None, None),   # DDD 20 is not in use
    ("(11) 8123-4567", None, None, None),    # an eight-digit mobile
    # ANATEL's non-geographic numbers: no DDD, so no state; for calls inside Brazil only,
    # so no E.164 form.
    ("0800 123 4567", "gratuito", None, None),
    ("0300-123-4567", "compartilhado", None, None),
    ("0303 123 4567", "compartilhado", None, None),
    ("0500 123 4567", "doacao", None, None),
    ("09001234567", "valor_adicionado", None, None),
    ("4004-0001", "compartilhado", None, None),
    ("3003 1234", "compartilhado", None, None),
    ("4020-1234", "compartilhado", None, None),
    ("0700 123 4567", None, None, None),     # no such code
    ("+55 0800 123 4567", None, None, None),
], ids=["mobile-SP", "landline-DF", "e164-RJ", "trunk-prefix", "unused-DDD", "eight-digit-mobile",
        "0800", "0300", "0303", "0500", "0900", "4004", "3003", "4020", "unused-code", "0800-after-55"])
def test_telefone_kind_state_and_e164(text, kind, state, e164):
    assert qx.telefone_kind(text) == kind
    assert qx.telefone_state(text) is state
    assert qx.telefone_e164(text) == e164


def test_processo_fields():
    tjrj = {
        "sequencial": 58967, "digito_verificador": 77, "ano": 2016, "segmento": 8, "tribunal": 19, "origem": 0,
        "segmento_nome": "Justiça dos Estados e do Distrito Federal e Territórios", "tribunal_sigla": "TJRJ",
    }
    assert qx.processo_fields("0058967-77.2016.8.19.0000") == tjrj
    assert qx.processo_fields("58967-77.2016.8.19.0000") == tjrj
    assert qx.processo_fields("0000001-21.2010.4.06.0100")["tribunal_sigla"] == "TRF6"
    assert qx.processo_fields("0000001-18.2010.9.13.0000")["segmento_nome"] == "Justiça Militar Estadual"
    assert qx.processo_fields("0058967-78.2016.8.19.0000") is None
    assert qx.processo_fields("0000001-46.2010.2.75.6444") is None
