"""Forms through the test client, the REST framework endpoint and the admin's list page."""
import pytest
from django.contrib.auth.models import User
from django.core.exceptions import ValidationError
from django.test import override_settings
from django.utils import translation
from django.utils.translation import gettext

import quiva
from quiva_messages import MESSAGES, key_of
from shop.forms import CustomerForm, EveryDocumentForm
from shop.models import Customer

pytestmark = pytest.mark.django_db


def test_widgets_say_how_to_type_the_document():
    html = str(EveryDocumentForm()["cpf"])
    assert 'inputmode="numeric"' in html and 'autocomplete="off"' in html and 'maxlength="14"' in html
    alphanumeric = str(EveryDocumentForm()["cnpj"])
    assert "inputmode" not in alphanumeric and 'maxlength="18"' in alphanumeric


def test_a_stored_value_renders_formatted(customer):
    html = str(CustomerForm(instance=customer)["cpf"])
    assert 'value="123.456.789-09"' in html


def test_form_post_stores_the_canonical_form_and_the_page_shows_it_formatted(client):
    answer = client.post("/customers/new/", {"name": "Ana", "cpf": "123.456.789-09", "cnpj": "12.abc.345/01de-35",
                                             "cep": "01310-100", "uf": "SP", "rg": "24.681.357-x",
                                             "ie": "p-01100424.3/002"})
    assert answer.status_code == 302
    saved = Customer.objects.get()
    assert (saved.cpf, saved.cnpj, saved.rg, saved.ie) == ("12345678909", "12ABC34501DE35", "24681357X",
                                                           "P011004243002")
    page = client.get(answer["Location"]).content.decode()
    for shown in ('id="cpf">123.456.789-09<', 'id="masked">123.***.***-09<', 'id="cnpj">12.ABC.345/01DE-35<',
                  'id="cep">01310-100<', 'id="rg">24.681.357-X<', 'id="ie">P-01100424.3/002<'):
        assert shown in page


@pytest.mark.parametrize("language, posted, text", [
    ("en", {"cpf": "123.456.789-00"}, "CPF check digits are invalid"),
    ("pt-br", {"cpf": "123.456.789-00"}, "Os dígitos verificadores do CPF são inválidos"),
    ("en", {"uf": "SP", "ie": "110.042.490.115"}, "IE check digits are invalid"),
    ("pt-br", {"uf": "SP", "ie": "110.042.490.115"}, "Os dígitos verificadores da inscrição estadual são inválidos"),
    ("pt-br", {"ie": "110.042.490.115"}, "A inscrição estadual precisa da UF que a emitiu"),
], ids=["en", "pt-br", "ie-en", "ie-pt-br", "ie-without-uf-pt-br"])
def test_form_post_shows_quivas_reason_in_the_visitors_language(client, language, posted, text):
    posted = {"name": "Ana", "cpf": "12345678909", **posted}
    answer = client.post("/customers/new/", posted, HTTP_ACCEPT_LANGUAGE=language)
    assert answer.status_code == 200
    page = answer.content.decode()
    assert text in page
    refused = "ie" if "ie" in posted else "cpf"
    assert f'value="{posted[refused]}"' in page  # what was typed comes back as it was
    assert not Customer.objects.exists()


# For each document, texts refused for different reasons (a valid one with its last
# digit changed gives wrong check digits).
REFUSED = {
    "cpf": ["123.456.789-00", "111.111.111-11", "12345"],
    "cnpj": ["12.ABC.345/01DE-00", "1234"],
    "cep": ["0131", "0131-010x"],
    "rg": ["24.681.357-1", "1234"],
    "ie": ["110.042.490.115", "1100424901"],
    "pis": ["68969683189", "111.11111.11-1", "1"],
    "cnh": ["62505255861", "11111111111", "1"],
    "titulo": ["612883210133", "0000 0000 2900", "1"],
    "renavam": ["58072614296", "11111111111", "1"],
    "cns": ["265990927750007", "300 0000 0000 0000", "1"],
    "certidao": ["27505101552010779840621764679150", "1"],
    "placa": ["AB12345", "A"],
    "telefone": ["(10) 98765-4321", "(11) 12345-6789", "1"],
    "processo": ["04418085220299320875", "1"],
    "chave": ["52060433009911002506550120000007800267301616", "00" + "1" * 42, "1"],
    "boleto": ["00190000090222222222222222222170910000000010001", "1"],
}


def test_every_form_error_renders_in_portuguese():
    data = {name: texts for name, texts in REFUSED.items()}
    seen = set()
    for round_ in range(max(map(len, data.values()))):
        bound = {name: texts[round_ % len(texts)] for name, texts in data.items()}
        with translation.override("en"):
            english = EveryDocumentForm(bound).errors
        with translation.override("pt-br"):
            portuguese = EveryDocumentForm(bound).errors
            html = EveryDocumentForm(bound).as_p()
        assert set(english) == set(REFUSED), bound
        for name in REFUSED:
            [text] = english[name]
            key = key_of(text)
            assert key is not None and key.startswith(f"{name}."), text
            assert portuguese[name] == [MESSAGES[key].pt_br]
            assert MESSAGES[key].pt_br.replace("#", "") in html.replace("&#x27;", "'").replace("#", "")
            seen.add(key)
    assert len(seen) > 2 * len(REFUSED)


def test_the_catalogue_holds_every_message_but_the_command_lines():
    django_messages = {key: message for key, message in MESSAGES.items() if not key.startswith("cli.")}
    with translation.override("pt-br"):
        assert {key: gettext(message.en) for key, message in django_messages.items()} == {
            key: message.pt_br for key, message in django_messages.items()}
        assert gettext(MESSAGES["cli.valid"].en) == MESSAGES["cli.valid"].en


def test_api_takes_any_form_and_answers_bare_and_masked(client):
    answer = client.post("/api/customers/", {"name": "Ana", "cpf": "123.456.789-09", "cnpj": "12.abc.345/01de-35",
                                             "cep": "01310-100", "uf": "SP", "rg": "24.681.357-x",
                                             "ie": "110.042.490.114"},
                         content_type="application/json")
    assert answer.status_code == 201, answer.content
    body = answer.json()
    assert (body["cpf"], body["cnpj"], body["cep"], body["cpf_shown"], body["rg"], body["ie"]) == (
        "12345678909", "12ABC34501DE35", "01310100", "123.***.***-09", "24681357X", "110042490114")
    assert Customer.objects.values_list("rg", "ie").get() == ("24681357X", "110042490114")
    assert client.get("/api/customers/").json()[0]["cpf"] == "12345678909"


@pytest.mark.parametrize("language, posted, errors", [
    ("en", {"cnpj": "12.ABC.345/01DE-00"}, {"cnpj": ["CNPJ check digits are invalid"]}),
    ("pt-br", {"cnpj": "12.ABC.345/01DE-00"}, {"cnpj": ["Os dígitos verificadores do CNPJ são inválidos"]}),
    ("en", {"uf": "SP", "ie": "110.042.490.115", "rg": "24.681.357-1"},
     {"ie": ["IE check digits are invalid"], "rg": ["RG check digit is invalid"]}),
    ("pt-br", {"uf": "RJ", "ie": "110.042.490.114"},
     {"ie": ["O tamanho da inscrição estadual não é aceito para esta UF"]}),
    ("en", {"ie": "110.042.490.114"}, {"ie": ["IE needs the UF that issued it"]}),
], ids=["en", "pt-br", "state-field-en", "state-field-pt-br", "state-field-without-uf"])
def test_api_refuses_with_quivas_reason_and_code(client, language, posted, errors):
    from shop.views import CustomerSerializer

    answer = client.post("/api/customers/", {"name": "Ana", "cpf": "12345678909", **posted},
                         content_type="application/json", HTTP_ACCEPT_LANGUAGE=language)
    assert answer.status_code == 400
    assert answer.json() == errors
    serializer = CustomerSerializer(data={"name": "Ana", "cpf": "123", "cnpj": ""})
    assert not serializer.is_valid()
    assert serializer.errors["cpf"][0].code == "cpf_invalid"


def test_a_plain_serializer_checks_a_state_field_document_through_the_mixin():
    from rest_framework import serializers as drf

    from quiva_django.serializers import DocumentSerializerMixin, IEField

    class Supplier(DocumentSerializerMixin, drf.Serializer):
        uf = drf.CharField(max_length=2)
        ie = IEField(uf_field="uf", output="formatted")

    taken = Supplier(data={"uf": "RJ", "ie": "86 663 46 5"})
    assert taken.is_valid(), taken.errors
    assert (taken.validated_data["ie"], taken.data["ie"]) == ("86663465", "86.663.46-5")
    refused = Supplier(data={"uf": "SP", "ie": "86.663.46-5"})
    assert not refused.is_valid()
    assert refused.errors == {"ie": ["IE length is not accepted for this UF"]}
    assert refused.errors["ie"][0].code == "ie_invalid"

    class Unchecked(drf.Serializer):
        uf = drf.CharField(max_length=2)
        ie = IEField(uf_field="uf")

    with pytest.raises(TypeError, match="Unchecked needs DocumentSerializerMixin"):
        Unchecked(data={}).fields


# Texts longer than the column whose reason is quiva's, not the column's length.
OVER_LONG = [
    ({"cpf": "123.456.789-0912"}, "cpf", "CPF must contain exactly 11 digits"),
    ({"uf": "SP", "rg": "24.681.357-1234"}, "rg", "RG length is outside the accepted range for this UF"),
    ({"uf": "SP", "ie": "110.042.490.115"}, "ie", "IE check digits are invalid"),
]


@pytest.mark.parametrize("values, field, text", OVER_LONG, ids=[row[1] for row in OVER_LONG])
@pytest.mark.parametrize("through", ["full_clean", "form", "api"])
def test_an_over_long_text_gets_quivas_reason_not_the_columns_length(client, through, values, field, text):
    posted = {"name": "Ana", "cpf": "12345678909", **values}
    if through == "full_clean":
        with pytest.raises(ValidationError) as caught:
            Customer(**posted).full_clean()
        errors = caught.value.message_dict
    elif through == "form":
        errors = CustomerForm(posted).errors
    else:
        answer = client.post("/api/customers/", posted, content_type="application/json")
        assert answer.status_code == 400
        errors = answer.json()
    assert errors == {field: [text]}


@pytest.fixture
def admin_client(client, db):
    user = User.objects.create_superuser("admin", "admin@example.com", "pw")
    client.force_login(user)
    return client


@pytest.mark.parametrize("typed", ["123.456.789-09", "12345678909", "456.789", "12.ABC.345/01de", "110.042.490.114",
                                   "042.490"],
                         ids=["formatted", "bare", "part", "cnpj-part-lower-case", "ie-formatted", "ie-part"])
def test_admin_search_finds_any_typed_form(admin_client, customer, typed):
    Customer.objects.create(name="Outro", cpf=quiva.cpf_generate())
    page = admin_client.get("/admin/shop/customer/", {"q": typed}).content.decode()
    assert "1 result" in page and ">Ana<" in page and "Outro" not in page


@pytest.mark.parametrize("typed, found", [
    ("Ana 529.982", True),
    ("529.982 Ana", True),
    ("ana 529982", True),
    ('"Ana" 529.982-24', True),
    ("Ana 123.456", False),
    ("Bia 529.982", False),
], ids=["name-then-cpf", "cpf-then-name", "bare-part", "quoted-name", "other-cpf", "other-name"])
def test_admin_search_takes_several_words_each_in_any_field(admin_client, typed, found):
    Customer.objects.create(name="Ana", cpf="529.982.247-25")
    Customer.objects.create(name="Bia", cpf="111.444.777-35")
    page = admin_client.get("/admin/shop/customer/", {"q": typed}).content.decode()
    if found:
        assert "1 result" in page and ">Ana<" in page and ">Bia<" not in page
    else:
        assert "0 results" in page


@pytest.mark.parametrize("masked, shown, hidden", [
    (False, "123.456.789-09", "123.***.***-09"),
    (True, "123.***.***-09", "123.456.789-09"),
], ids=["formatted", "masked"])
def test_admin_list_masks_by_setting(admin_client, customer, masked, shown, hidden):
    with override_settings(QUIVA_ADMIN_MASKED=masked):
        page = admin_client.get("/admin/shop/customer/").content.decode()
    assert shown in page and hidden not in page
    # The inscrição estadual under the row's own state.
    assert ("11*.***.***.*14" if masked else "110.042.490.114") in page
