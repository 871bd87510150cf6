"""quiva_extra.pseudonymize, reidentify and token as Python sees them: valid documents in,
valid documents of the same kind and layout out, reversible with the key only; keys as
bytes of the right length, never shown in an error; tokens that are HMAC-SHA-256 as the
standard library computes it. A build without libcrypto (the cross-built modules) keeps
the functions and says why each one cannot run."""
import hashlib
import hmac

import pytest
from hypothesis import given
from hypothesis import strategies as st

import quiva
import quiva_extra as qx

KEY = bytes.fromhex("00112233445566778899aabbccddeeff")
OTHER = bytes.fromhex("ffeeddccbbaa99887766554433221100")
NO_LIBCRYPTO = "this build of quiva_extra has no libcrypto (OpenSSL): pseudonymize, reidentify and token are unavailable"


def _has_libcrypto():
    try:
        qx.token("x", key=KEY)
    except ValueError as error:
        assert str(error) == NO_LIBCRYPTO
        return False
    return True


HAS_LIBCRYPTO = _has_libcrypto()
needs_libcrypto = pytest.mark.skipif(not HAS_LIBCRYPTO, reason="this build has no libcrypto")


@pytest.mark.skipif(HAS_LIBCRYPTO, reason="this build has libcrypto")
@pytest.mark.parametrize("call", [
    lambda: qx.pseudonymize("529.982.247-25", "cpf", key=KEY),
    lambda: qx.reidentify("529.982.247-25", "cpf", key=KEY),
    lambda: qx.token("52998224725", key=KEY),
], ids=["pseudonymize", "reidentify", "token"])
def test_a_build_without_libcrypto_says_so(call):
    with pytest.raises(ValueError, match=r"^this build of quiva_extra has no libcrypto \(OpenSSL\)"):
        call()


DRAWN = {
    "cpf": (lambda: quiva.cpf_format(quiva.cpf_generate()), quiva.cpf_is_valid),
    "cpf-bare": (quiva.cpf_generate, quiva.cpf_is_valid),
    "cnpj": (lambda: quiva.cnpj_format(quiva.cnpj_generate(quiva.CnpjKind.Numeric)), quiva.cnpj_is_valid),
    "cnpj-alfanumerico": (lambda: quiva.cnpj_format(quiva.cnpj_generate(quiva.CnpjKind.Alphanumeric)),
                          quiva.cnpj_is_valid),
    "pis": (lambda: qx.pis_format(qx.pis_generate()), qx.pis_is_valid),
    "cnh": (qx.cnh_generate, qx.cnh_is_valid),
    "renavam": (qx.renavam_generate, qx.renavam_is_valid),
    "telefone": (lambda: qx.telefone_format(qx.telefone_generate()), qx.telefone_is_valid),
}


@needs_libcrypto
@pytest.mark.parametrize("kind", DRAWN)
def test_pseudonyms_stay_valid_in_their_layout_and_come_back(kind):
    draw, is_valid = DRAWN[kind]
    document = kind.split("-")[0]
    for _ in range(50):
        value = draw()
        pseudonym = qx.pseudonymize(value, document, key=KEY, tweak=b"clientes")
        assert is_valid(pseudonym), (value, pseudonym)
        assert [c.isalnum() for c in pseudonym] == [c.isalnum() for c in value]
        assert [c for c in pseudonym if not c.isalnum()] == [c for c in value if not c.isalnum()]
        assert qx.pseudonymize(value, document, key=KEY, tweak=b"clientes") == pseudonym  # deterministic
        assert qx.reidentify(pseudonym, document, key=KEY, tweak=b"clientes") == value
        # Another key or tweak, another map; the wrong key does not give the value back.
        assert qx.reidentify(pseudonym, document, key=OTHER, tweak=b"clientes") != value
    if document == "telefone":
        assert qx.telefone_kind(pseudonym) == qx.telefone_kind(value)
        assert qx.telefone_state(pseudonym) == qx.telefone_state(value)


@needs_libcrypto
def test_a_telephone_keeps_its_country_code_and_ddd():
    pseudonym = qx.pseudonymize("+55 (21) 98765-4321", "telefone", key=KEY)
    assert pseudonym.startswith("+55 (21) 9") and qx.telefone_is_valid(pseudonym)


@needs_libcrypto
@given(st.integers(min_value=0, max_value=999_999_999))
def test_no_two_cpfs_share_a_pseudonym(base):
    body = f"{base:09d}"
    if len(set(body)) == 1:
        return
    digits = quiva.cpf_compute_check_digits(body)
    value = body + "".join(map(str, digits))
    pseudonym = qx.pseudonymize(value, "cpf", key=KEY)
    assert quiva.cpf_is_valid(pseudonym) and qx.reidentify(pseudonym, "cpf", key=KEY) == value


@needs_libcrypto
def test_tokens_are_hmac_sha256():
    for length in (8, 16, 64):
        expected = hmac.new(KEY, b"52998224725", hashlib.sha256).hexdigest()[:length]
        assert qx.token("52998224725", key=KEY, length=length) == expected
    assert qx.token("52998224725", key=KEY) == hmac.new(KEY, b"52998224725", hashlib.sha256).hexdigest()[:16]


@pytest.mark.parametrize("call, error, text", [
    (lambda: qx.pseudonymize("529.982.247-25", "cpf", key=b"short"), ValueError, "key must be 16, 24 or 32 bytes"),
    (lambda: qx.pseudonymize("529.982.247-25", "cpf", key=bytes(32)), ValueError, "key is weak"),
    (lambda: qx.pseudonymize("529.982.247-25", "cpf", key="0" * 16), TypeError,
     "'str' object is not an instance of 'bytes'"),
    (lambda: qx.pseudonymize("529.982.247-25", "cpf", KEY), TypeError, "pseudonymize() takes 2 positional"),
    (lambda: qx.pseudonymize("529.982.247-25", "rg", key=KEY), ValueError, "unknown document"),
    (lambda: qx.token("x", key=KEY, length=4), ValueError, "length must be from 8 to 64"),
    (lambda: qx.token("x", key=b"k" * 8), ValueError, "key must be"),
], ids=["key-length", "weak-key", "key-str", "key-positional", "unknown-document", "token-length", "token-key"])
def test_refusals(call, error, text):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value).startswith(text)


@needs_libcrypto
@pytest.mark.parametrize("value, document", [
    ("529.982.247-26", "cpf"), ("", "cpf"), ("0800 123 4567", "telefone"), ("11.222.333/0001-82", "cnpj"),
])
def test_only_valid_documents_have_pseudonyms(value, document):
    with pytest.raises(ValueError, match="value is not a valid document of that kind"):
        qx.pseudonymize(value, document, key=KEY)


def test_no_error_shows_the_key():
    secret = bytes.fromhex("5ec12e75ec12e75ec12e75ec12e75ec1")
    for call in (lambda: qx.pseudonymize("529.982.247-26", "cpf", key=secret),
                 lambda: qx.pseudonymize("x", "rg", key=secret),
                 lambda: qx.pseudonymize("529.982.247-25", "cpf", key=secret[:15])):
        with pytest.raises(ValueError) as raised:
            call()
        shown = str(raised.value) + repr(raised.value) + "".join(getattr(raised.value, "__notes__", []))
        assert secret.hex() not in shown and repr(secret) not in shown and repr(secret[:15]) not in shown
