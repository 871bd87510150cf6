"""quiva_extra.municipio_code and municipio_suggest: names as people write them.

The messy names are built from IBGE's own list: every municipality's name upper-cased
without accents, with the spellings the matcher folds (y/i, ph/f, j/g, doubled letters,
d'Oeste), with its state written after it, and the former names of the alias table; each
must find its code. A name with a typo that matches nothing must have its municipality
among the suggestions."""
import collections
import unicodedata

import pytest

import quiva
import quiva_extra as qx

EVERY = [m for state in quiva.all_states() for m in quiva.municipios_by_state(state)]


def bare(name):
    return "".join(c for c in unicodedata.normalize("NFD", name) if not unicodedata.combining(c))


def key(name):
    return " ".join(bare(name).lower().replace("-", " ").replace("'", " ").split())


# Names held by one municipality only, in all Brazil: the state may be left out.
ONLY_ONE = {k for k, n in collections.Counter(key(m.name) for m in EVERY).items() if n == 1}


def respelled(name):
    """The name as other spellings write it: the inverse of each fold."""
    return (bare(name).upper().replace("D'OESTE", "DOESTE").replace("MOGI", "MOJI").replace("Y", "I")
            .replace("SS", "S").replace("LL", "L"))


@pytest.mark.parametrize("write", [
    lambda m: (bare(m.name).upper(), m.state),
    lambda m: (respelled(m.name), m.state),
    lambda m: (f"{m.name} - {quiva.state_abbreviation(m.state)}", None),
    lambda m: (f"{bare(m.name)}/{quiva.state_abbreviation(m.state).lower()}", None),
], ids=["shouted", "respelled", "name-dash-uf", "name-slash-uf"])
def test_every_municipality_is_found_as_people_write_it(write):
    missed = []
    for m in EVERY:
        text, uf = write(m)
        if qx.municipio_code(text, uf) != m.ibge_code:
            missed.append((text, uf))
    assert missed == []


def test_without_a_state_only_a_name_of_one_municipality_is_found():
    for m in EVERY:
        expected = m.ibge_code if key(m.name) in ONLY_ONE else None
        assert qx.municipio_code(m.name) == expected, m.name


@pytest.mark.parametrize("text, uf, code", [
    ("Embu", "SP", 3515004),                 # Embu das Artes since 2011 (IBGE, Censo 2010)
    ("São Luiz", "RR", 1400605),             # the DTB 2024's names of five more
    ("Açu", "RN", 2400208),
    ("Arês", "rn", 2401206),
    ("Gracho Cardoso", quiva.State.SE, 2802601),
    ("Barão de Monte Alto", "MG", 3105509),
    ("Santo Antônio do Leverger", "MT", 5107800),
    ("Parati", "RJ", 3303807),
    ("Itapagé", "CE", 2306306),
    ("SANTA BARBARA DOESTE", "SP", 3545803),
    ("Sao Paulo - SP", None, 3550308),
    ("São Paulo/SP", "RJ", None),            # the written state and the given one disagree
    ("Bom Jesus", None, None),               # a name of several states
    ("", "SP", None),
])
def test_rows(text, uf, code):
    assert qx.municipio_code(text, uf) == code


def test_a_name_with_a_typo_is_suggested():
    missed = []
    for m in EVERY[::37]:
        typo = m.name[:-2] + m.name[-1] if len(m.name) > 7 else m.name + "x"
        uf = m.state
        if qx.municipio_code(typo, uf) is None:
            wanted = f"{m.name}/{quiva.state_abbreviation(m.state)}"
            if wanted not in qx.municipio_suggest(typo, uf, limit=5):
                missed.append(typo)
    assert missed == []


def test_suggestions_are_nearest_first_and_bounded():
    assert qx.municipio_suggest("Sao Paolo", "SP")[0] == "São Paulo/SP"
    assert qx.municipio_suggest("Campinass - SP", limit=1) == ["Campinas/SP"]
    assert qx.municipio_suggest("xyzzy qwerty") == []
    assert len(qx.municipio_suggest("Santa Rosa", limit=2)) <= 2


def test_errors():
    with pytest.raises(ValueError, match="'ZZ' is not a State"):
        qx.municipio_code("Campinas", "ZZ")
    with pytest.raises(TypeError):
        qx.municipio_code(3509502)  # type: ignore[arg-type]
