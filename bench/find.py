"""The finder's benchmark: `quiva_extra.find` over Brazilian-Portuguese free text, beside
what a user would otherwise run on the same text.

The text is made here with Faker (pt_BR, a fixed seed): support tickets, excerpts of
court rulings and service notes, with names, addresses, dates, amounts and order numbers,
and identifiers written into their sentences a few per paragraph, formatted and bare,
most after the words that name them ("inscrito no CPF sob o nº", "CNPJ/MF", "tel.",
"PIS/PASEP", "RENAVAM", "placa", "processo nº"), some with nothing naming them; one in
ten of the documents with a check digit is written with a wrong one. quiva's and
quiva_extra's own generators draw the values (they take no seed: the values change from
run to run, the text around them and where they go do not). The generator knows where
it put every identifier, so each contender's answers are also scored: how many of the
planted valid CPFs and CNPJs (and of the other documents, for the contenders that look
for them) it finds, and what it reports that was not planted. A second text of the
same prose with no identifier shows the cost of the scan alone.

Contenders, all on the same str:
  - quiva_extra.find with every document, with CPF and CNPJ only, and with the seven
    documents validate-docbr checks;
  - the floor: quiva_floor.noop_utf8(text), entering quiva as find is entered and
    converting the str to UTF-8 as find does, then nothing: no finder in quiva goes
    below it;
  - the CPF and CNPJ shapes alone: one compiled regex through re.finditer, no check;
  - what a competent user writes: the same regex, each hit checked by python-stdnum
    (CPF and CNPJ); and a regex of every shape of the seven documents validate-docbr
    checks, each hit checked by each of those documents its shape may be;
  - Microsoft Presidio (presidio-analyzer), which has no Brazilian recognizer: two
    PatternRecognizers (the CPF and CNPJ regexes, python-stdnum as validate_result), on
    a spaCy pipeline made blank here (its default one is a model download). It is slow,
    so it runs on the first documents of the text (about 50 KB), called once per
    document as a user would call it per ticket, beside quiva_extra.find called the same
    way on the same documents, and once on all of them together; its time per byte is
    also set against quiva's on the whole text.

Contenders run interleaved, in rounds, in shuffled order (bench/rounds.py); a ratio is
the median of per-round ratios contender ÷ quiva with its quartiles (bench/README.md,
Method). quiva's MB/s are derived from the same rounds.

    python3 bench/find.py [--quick] [--module-dir BUILD_DIR] [--write]

--module-dir puts a build holding quiva, quiva_extra and quiva_floor first on the path;
--write puts the tables into bench/README.md between its find markers.
"""
from __future__ import annotations

import argparse
import bisect
import os
import pathlib
import platform
import random
import re
import string
import sys
import tempfile
from collections import Counter
from importlib.metadata import version
from typing import Callable, Dict, List, NamedTuple, Optional, Tuple

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
if "--module-dir" in sys.argv[:-1]:
    sys.path.insert(0, os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1]))

import quiva  # noqa: E402
import quiva_extra as qx  # noqa: E402
import quiva_floor  # noqa: E402
import validate_docbr  # noqa: E402
from extra import bank_linha  # noqa: E402  (a boleto's linha with every check digit right)
from faker import Faker  # noqa: E402
from rounds import Spread, quartiles, run_rounds  # noqa: E402
from stdnum.br import cnpj as stdnum_cnpj  # noqa: E402
from stdnum.br import cpf as stdnum_cpf  # noqa: E402

SEED = 20261218
MARK_BEGIN = "<!-- find:begin -->"
MARK_END = "<!-- find:end -->"
CPF_CNPJ = ("cpf", "cnpj")
DOCBR = ("cpf", "cnpj", "pis", "cns", "titulo", "renavam", "cnh")

# --- the text --------------------------------------------------------------------------

# How each document's value is drawn, and how it is written when formatted.
GENERATE: Dict[str, Callable[[random.Random], str]] = {
    "cpf": lambda rng: quiva.cpf_generate(),
    # One CNPJ in five of the letters-and-digits kind, issued from July 2026.
    "cnpj": lambda rng: quiva.cnpj_generate(quiva.CnpjKind.Alphanumeric if rng.random() < 0.2
                                            else quiva.CnpjKind.Numeric),
    "pis": lambda rng: qx.pis_generate(),
    "cns": lambda rng: qx.cns_generate(),
    "titulo": lambda rng: qx.titulo_generate(),
    "renavam": lambda rng: qx.renavam_generate(),
    "cnh": lambda rng: qx.cnh_generate(),
    "telefone": lambda rng: qx.telefone_generate(),
    "placa": lambda rng: qx.placa_generate(),
    "processo": lambda rng: qx.processo_generate(),
    "cep": lambda rng: quiva.cep_generate(),
    "chave": lambda rng: qx.chave_generate(rng.choice((55, 65))),
    "boleto": lambda rng: qx.boleto_remove_symbols(bank_linha(rng)),
    "certidao": lambda rng: qx.certidao_generate(),
}
FORMAT: Dict[str, Callable[[str], Optional[str]]] = {
    "cpf": quiva.cpf_format, "cnpj": quiva.cnpj_format, "cep": quiva.cep_format, "boleto": qx.boleto_format,
    **{d: getattr(qx, f"{d}_format") for d in ("pis", "cns", "titulo", "renavam", "cnh", "telefone", "placa",
                                                "processo", "chave", "certidao")},
}
# The documents whose last character is a check digit (or part of the one check sum):
# changing it makes the value invalid. A boleto's last digits are its amount, a phone,
# a plate and a CEP have no check digit.
WITH_CHECK = {"cpf", "cnpj", "pis", "cns", "titulo", "renavam", "cnh", "processo", "chave", "certidao"}
INVALID_SHARE = 0.1
FORMATTED_SHARE = 0.7
ID_SENTENCE_SHARE = 0.45  # of a paragraph's sentences, those that carry an identifier

# How often each document is drawn, about as often as such texts hold them.
WEIGHTS = {"cpf": 25, "cnpj": 15, "telefone": 12, "cep": 8, "processo": 6, "placa": 5, "pis": 5, "cns": 4,
           "titulo": 4, "renavam": 4, "cnh": 4, "chave": 3, "boleto": 3, "certidao": 2}

# Sentences that carry an identifier, by document: {id} is where it goes. Most have the
# words people write before it; the last of each list has none that names it (the CPF's
# says "telefone", a word of another document, as such notes do).
ID_SENTENCES: Dict[str, List[str]] = {
    "cpf": [
        "Olá, meu nome é {nome} e meu CPF é {id}.",
        "{nome}, brasileiro(a), {estado_civil}, {profissao}, inscrito(a) no CPF sob o nº {id}, residente e "
        "domiciliado(a) na {rua}, {cidade}/{uf}.",
        "Favor atualizar o cadastro do cliente {nome} (CPF/MF nº {id}).",
        "Titular do cartão: {nome}, CPF: {id}.",
        "A compra foi feita no cpf {id}, mas a nota saiu em outro nome.",
        "Segue o número que a cliente passou por telefone para conferência: {id}.",
    ],
    "cnpj": [
        "{empresa}, pessoa jurídica de direito privado, inscrita no CNPJ/MF sob o nº {id}, com sede na {rua}, "
        "{cidade}/{uf}.",
        "A nota fiscal foi emitida pela {empresa} (CNPJ {id}).",
        "Fornecedor: {empresa} — CNPJ: {id}.",
        "O pagamento deve ser feito à empresa de CNPJ nº {id} até {data}.",
        "Consta no contrato social o número {id} como o da matriz.",
    ],
    "pis": [
        "Para o cadastro no eSocial, informe o PIS/PASEP {id} do(a) empregado(a) {nome}.",
        "NIS/PIS: {id}.",
        "{nome} apresentou o número {id} para o saque do abono.",
    ],
    "cns": [
        "Paciente {nome}, Cartão SUS {id}, atendido(a) em {data}.",
        "CNS do paciente: {id}.",
        "Número do cartão do paciente: {id}.",
    ],
    "titulo": [
        "Eleitor(a) {nome}, título de eleitor nº {id}, zona eleitoral de {cidade}.",
        "Informe o título eleitoral ({id}) para emitir a certidão de quitação.",
        "Número de inscrição informado: {id}.",
    ],
    "renavam": [
        "O veículo de RENAVAM {id} está com o licenciamento em atraso.",
        "Código RENAVAM: {id}.",
        "Consta o código {id} no documento do carro.",
    ],
    "cnh": [
        "O condutor {nome}, CNH nº {id}, foi notificado em {data}.",
        "Carteira Nacional de Habilitação (registro {id}) com validade até {data}.",
        "Registro do condutor: {id}.",
    ],
    "telefone": [
        "Contato: {nome}, tel. {id}.",
        "Por favor, retornar a ligação no telefone {id} após as {hora}.",
        "WhatsApp do cliente: {id}.",
        "Ligar para {id} e falar com {nome}.",
    ],
    "placa": [
        "O veículo de placa {id} foi recolhido ao pátio em {data}.",
        "Placa: {id}, cor prata.",
        "O carro {id} estava estacionado na {rua}.",
    ],
    "processo": [
        "Processo nº {id}.",
        "Nos autos do processo {id}, foi designada audiência para {data}.",
        "Junte-se cópia da decisão proferida no feito {id}.",
    ],
    "cep": [
        "Endereço de entrega: {rua}, {bairro}, {cidade}/{uf}, CEP {id}.",
        "Residente na {rua}, {cidade}/{uf} — CEP: {id}.",
        "{rua}, {cidade}/{uf}, {id}.",
    ],
    "chave": [
        "Chave de acesso da NF-e: {id}.",
        "Segue a chave de acesso da nota {id} para a consulta no portal.",
        "Nota fiscal {id} emitida em {data}.",
    ],
    "boleto": [
        "Linha digitável do boleto: {id}.",
        "Segue o código de barras para pagamento: {id}.",
        "Pague até {data}: {id}.",
    ],
    "certidao": [
        "Certidão de nascimento, matrícula {id}.",
        "Matrícula da certidão de casamento: {id}.",
        "Consta no registro o número {id}.",
    ],
}

# Sentences with no identifier: what fills tickets, rulings and notes. {pedido} and
# {protocolo} are numbers of the shop's or the court's own; their spans are kept, so a
# report that lands on one is told apart.
PROSE_SENTENCES = [
    "O cliente informou que o pedido {pedido} chegou com avaria em {data}.",
    "Foi realizado o pagamento de {valor} via PIX no dia {data}.",
    "{nome} solicitou o reembolso de {valor} referente ao pedido {pedido}.",
    "Aguardamos retorno do setor financeiro até {data}.",
    "A audiência de conciliação foi designada para {data}, às {hora}.",
    "Ante o exposto, julgo PROCEDENTE o pedido para condenar a ré ao pagamento de {valor}, corrigido "
    "monetariamente desde {data}.",
    "Custas pela parte ré; honorários advocatícios fixados em 10% do valor da condenação.",
    "Intimem-se as partes da decisão.",
    "A parte autora alega que não recebeu o produto adquirido em {data} na loja de {cidade}.",
    "O atendente {nome} encaminhou o chamado para a equipe de logística.",
    "Cliente pediu para trocar o endereço de entrega para a {rua}, {bairro}.",
    "A entrega estava prevista para {data}, mas a transportadora não compareceu.",
    "Segundo a ré, {empresa}, o atraso se deu por motivo de força maior.",
    "Foi oferecido um cupom de desconto de {valor} como compensação.",
    "O e-mail de confirmação foi enviado para {email}.",
    "Reagendado para {data} no período da tarde.",
    "{frase}.",
    "Não houve manifestação da parte contrária no prazo legal.",
    "Cite-se a ré para, querendo, apresentar contestação no prazo de 15 dias.",
    "O cliente {nome} reclama de cobrança em duplicidade no valor de {valor}.",
    "Anexado o comprovante de pagamento de {data}.",
    "Trata-se de ação de indenização por danos morais ajuizada por {nome} em face de {empresa}.",
    "O pedido {pedido} foi cancelado a pedido do cliente.",
    "Encerrado o atendimento às {hora} com a solução do problema.",
    "O valor de {valor} será estornado na próxima fatura.",
    "Protocolo de atendimento {protocolo} aberto em {data}.",
    "Código de rastreio do pedido: {protocolo}.",
]
LONG_NUMBERS = {"protocolo"}  # 11 to 15 digits: left out of the prose-only text

HEADERS = [
    "Chamado #{pedido} — aberto em {data} por {nome}",
    "SENTENÇA",
    "Anotações do atendimento de {data}",
    "Ficha cadastral — {empresa}",
    "DESPACHO",
]
MARITAL = ["solteiro(a)", "casado(a)", "divorciado(a)", "viúvo(a)", "em união estável"]


class Planted(NamedTuple):
    start: int
    end: int
    document: str  # a document's name, or "pedido"/"protocolo" for the shop's own numbers
    value: str
    valid: bool


class Corpus(NamedTuple):
    text: str
    documents: List[Tuple[int, int]]  # each ticket's, ruling's or note's span
    planted: List[Planted]


def wrong(value: str) -> str:
    return value[:-1] + str((int(value[-1]) + 1) % 10)


def corpus(size: int, seed: int, identifiers: bool = True) -> Corpus:
    """About `size` characters of tickets, rulings and notes; with `identifiers` False the
    same prose with none (and no long shop numbers)."""
    rng = random.Random(seed)
    fake = Faker("pt_BR")
    fake.seed_instance(seed)
    fields: Dict[str, Callable[[], str]] = {
        "nome": fake.name, "empresa": fake.company, "rua": fake.street_address, "bairro": fake.bairro,
        "cidade": fake.city, "uf": fake.estado_sigla, "profissao": lambda: fake.job().lower(),
        "data": lambda: fake.date_between("-5y", "today").strftime("%d/%m/%Y"),
        "hora": lambda: fake.time("%Hh%M"), "valor": lambda: fake.pricetag().replace("R$", "R$ "),
        "email": fake.email, "frase": fake.catch_phrase, "estado_civil": lambda: rng.choice(MARITAL),
        "pedido": lambda: str(rng.randint(10**5, 10**9)),
        "protocolo": lambda: str(rng.randint(10**10, 10**14)),
    }
    prose = [s for s in PROSE_SENTENCES
             if identifiers or not any(f"{{{name}}}" in s for name in LONG_NUMBERS)]
    documents_drawn = list(WEIGHTS)
    weights = list(WEIGHTS.values())
    pieces: List[str] = []
    planted: List[Planted] = []
    spans: List[Tuple[int, int]] = []
    at = 0

    def emit(template: str, document: Optional[str] = None) -> None:
        nonlocal at
        for literal, name, _, _ in string.Formatter().parse(template):
            pieces.append(literal)
            at += len(literal)
            if name is None:
                continue
            if name == "id":
                value = GENERATE[document](rng)
                valid = not (document in WITH_CHECK and rng.random() < INVALID_SHARE)
                if not valid:
                    value = wrong(value)
                written = (FORMAT[document](value) or value) if rng.random() < FORMATTED_SHARE else value
                planted.append(Planted(at, at + len(written), document, value, valid))
            else:
                written = fields[name]()
                if name in ("pedido", "protocolo"):
                    planted.append(Planted(at, at + len(written), name, written, False))
            pieces.append(written)
            at += len(written)

    while at < size:
        start = at
        emit(rng.choice(HEADERS))
        for _ in range(rng.randint(1, 3)):
            emit("\n")
            for i in range(rng.randint(3, 6)):
                if i:
                    emit(" ")
                if identifiers and rng.random() < ID_SENTENCE_SHARE:
                    document = rng.choices(documents_drawn, weights)[0]
                    emit(rng.choice(ID_SENTENCES[document]), document)
                else:
                    emit(rng.choice(prose))
        spans.append((start, at))
        emit("\n\n")
    text = "".join(pieces)
    assert all(text[p.start:p.end] in (p.value, FORMAT.get(p.document, str)(p.value)) for p in planted)
    return Corpus(text, spans, planted)


# --- the contenders ----------------------------------------------------------------------

class Found(NamedTuple):
    start: int
    end: int
    document: str
    valid: bool
    alternatives: Tuple[str, ...] = ()
    confidence: float = 1.0


# A competent user's shapes: the written forms, and edges so that a shape is not read
# out of a longer run of digits, dots, dashes or slashes.
BEFORE, AFTER = r"(?<![\w./-])", r"(?![\w]|[./-]\w)"
CPF_SHAPE = r"\d{3}\.\d{3}\.\d{3}-\d{2}|\d{11}"
CNPJ_SHAPE = r"[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/[0-9A-Z]{4}-\d{2}|[0-9A-Z]{12}\d{2}"
CPF_CNPJ_RE = re.compile(rf"{BEFORE}(?:(?P<cpf>{CPF_SHAPE})|(?P<cnpj>{CNPJ_SHAPE})){AFTER}")
STDNUM = {"cpf": stdnum_cpf.is_valid, "cnpj": stdnum_cnpj.is_valid}


def regex_stdnum(text: str) -> List[Found]:
    return [Found(m.start(), m.end(), m.lastgroup, True)
            for m in CPF_CNPJ_RE.finditer(text) if STDNUM[m.lastgroup](m.group())]


def regex_count(text: str) -> int:
    return sum(1 for _ in CPF_CNPJ_RE.finditer(text))


# validate-docbr's seven documents: every written shape, and the documents a shape may
# be. A bare run of 11 digits may be any of four: each one's rule is asked, and every
# one that accepts it is reported.
DOCBR_SHAPES = [
    ("cpf_f", r"\d{3}\.\d{3}\.\d{3}-\d{2}", ("cpf",)),
    ("cnpj_f", r"[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/[0-9A-Z]{4}-\d{2}", ("cnpj",)),
    ("pis_f", r"\d{3}\.\d{5}\.\d{2}-\d", ("pis",)),
    ("cns_f", r"\d{3} \d{4} \d{4} \d{4}", ("cns",)),
    ("titulo_f", r"\d{4} \d{4} \d{4}", ("titulo",)),
    ("d15", r"\d{15}", ("cns",)),
    ("d14", r"[0-9A-Z]{12}\d{2}", ("cnpj",)),
    ("d12", r"\d{12}", ("titulo",)),
    ("d11", r"\d{11}", ("cpf", "pis", "renavam", "cnh")),
]
DOCBR_RE = re.compile(BEFORE + "(?:" + "|".join(f"(?P<{g}>{s})" for g, s, _ in DOCBR_SHAPES) + ")" + AFTER)
DOCBR_OF_SHAPE = {g: docs for g, _, docs in DOCBR_SHAPES}
DOCBR_VALIDATE = {
    "cpf": validate_docbr.CPF().validate, "cnpj": validate_docbr.CNPJ().validate,
    "pis": validate_docbr.PIS().validate, "cns": validate_docbr.CNS().validate,
    "titulo": validate_docbr.TituloEleitoral().validate, "renavam": validate_docbr.RENAVAM().validate,
    "cnh": validate_docbr.CNH().validate,
}


def regex_docbr(text: str) -> List[Found]:
    out = []
    for m in DOCBR_RE.finditer(text):
        hit = m.group()
        out.extend(Found(m.start(), m.end(), d, True) for d in DOCBR_OF_SHAPE[m.lastgroup] if DOCBR_VALIDATE[d](hit))
    return out


def quiva_find(text: str, documents=None) -> List[Found]:
    return [Found(m.start, m.end, m.document, m.valid, m.alternatives, m.confidence)
            for m in qx.find(text, documents=documents)]


def presidio_analyzer():
    """Presidio's analyzer with recognizers for CPF and CNPJ, as a user writes them, on a
    blank Portuguese spaCy pipeline: its default NLP engine loads a model it downloads,
    and the recognizers here need only the tokens. Answers (analyzer, None), or (None,
    the reason it cannot run)."""
    try:
        import spacy
        from presidio_analyzer import AnalyzerEngine, Pattern, PatternRecognizer, RecognizerRegistry
        from presidio_analyzer.nlp_engine import NlpEngineProvider
    except ImportError as error:
        return None, f"not installed ({error})"

    class Checked(PatternRecognizer):
        def __init__(self, document: str, shape: str, context: List[str]):
            super().__init__(supported_entity=f"BR_{document.upper()}", supported_language="pt",
                             patterns=[Pattern(document, f"{BEFORE}(?:{shape}){AFTER}", 0.5)], context=context)
            self.check = STDNUM[document]

        def validate_result(self, pattern_text: str) -> bool:
            return self.check(pattern_text)

    with tempfile.TemporaryDirectory() as blank:
        spacy.blank("pt").to_disk(blank)
        engine = NlpEngineProvider(nlp_configuration={
            "nlp_engine_name": "spacy", "models": [{"lang_code": "pt", "model_name": blank}]}).create_engine()
    registry = RecognizerRegistry(supported_languages=["pt"])
    registry.add_recognizer(Checked("cpf", CPF_SHAPE, ["cpf"]))
    registry.add_recognizer(Checked("cnpj", CNPJ_SHAPE, ["cnpj"]))
    return AnalyzerEngine(registry=registry, nlp_engine=engine, supported_languages=["pt"]), None


def per_document(find: Callable[[str], List[Found]], text: str, spans) -> List[Found]:
    """`find` called once per ticket, ruling or note; offsets made the whole text's."""
    out = []
    for start, end in spans:
        out.extend(f._replace(start=f.start + start, end=f.end + start) for f in find(text[start:end]))
    return out


# --- scoring -----------------------------------------------------------------------------

class Score(NamedTuple):
    found: int        # planted valid values of the document reported as it, valid
    alternative: int  # ... reported as another document with it among the alternatives
    false: int        # valid reports of the document where none of its valid values was planted
    flagged: int      # planted invalid values reported as the document, valid=False
    examples_missed: List[int]
    examples_false: List[Found]
    examples_unflagged: List[int]


def score(found: List[Found], planted: List[Planted], document: str) -> Score:
    """Overlap decides: a report counts for a planted value when their spans overlap."""
    by_start = sorted(found, key=lambda f: f.start)
    starts = [f.start for f in by_start]

    def overlapping(p: Planted) -> List[Found]:
        i = bisect.bisect_left(starts, p.start - 64)  # no written shape is longer than 64 characters
        return [f for f in by_start[i:bisect.bisect_left(starts, p.end)] if f.end > p.start]

    hit, alternative, flagged, missed, unflagged = 0, 0, 0, [], []
    claimed = set()
    for p in planted:
        if p.document != document:
            continue
        near = overlapping(p)
        if p.valid:
            mine = [f for f in near if f.valid and f.document == document]
            claimed.update((f.start, f.end) for f in mine)
            if mine:
                hit += 1
            elif any(f.valid and document in f.alternatives for f in near):
                alternative += 1
            else:
                missed.append(p.start)
        elif any(not f.valid and f.document == document for f in near):
            flagged += 1
        else:
            unflagged.append(p.start)
    false = [f for f in found if f.valid and f.document == document and (f.start, f.end) not in claimed]
    return Score(hit, alternative, len(false), flagged, missed, false, unflagged)


def what_is_at(f: Found, planted: List[Planted]) -> str:
    over = [p for p in planted if p.start < f.end and f.start < p.end]
    if not over:
        return "no planted value"
    p = over[0]
    return f"a planted {'valid' if p.valid else 'invalid'} {p.document}" if p.document not in (
        "pedido", "protocolo") else f"a {p.document} number"


def over_alternative(f: Found, planted: List[Planted]) -> bool:
    """Whether the document planted where `f` was reported is among its alternatives."""
    return any(p.document in f.alternatives for p in planted if p.start < f.end and f.start < p.end)


def context(text: str, start: int, end: int, width: int = 45) -> str:
    shown = text[max(0, start - width):start] + "[[" + text[start:end] + "]]" + text[end:end + width]
    return shown.replace("\n", " ")


# --- the run -----------------------------------------------------------------------------

def per_round(times: Dict[str, List[float]], base: str, other: str, base_size: int = 1,
              other_size: int = 1) -> Spread:
    """Per-round ratios other ÷ base of time per byte (per call when the sizes are equal)."""
    return quartiles([(o / other_size) / (b / base_size) for b, o in zip(times[base], times[other])])


def spread(s: Spread) -> str:
    return f"{s.median:.3g} ({s.low:.3g}–{s.high:.3g})"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smoke mode: a small text, 3 rounds of 1 ms")
    parser.add_argument("--module-dir", help="a build holding quiva, quiva_extra and quiva_floor")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--write", action="store_true", help="write the tables into bench/README.md")
    args = parser.parse_args()
    rounds, min_time = (3, 0.001) if args.quick else (args.rounds, 0.02)
    size, prose_size, slice_size = (64_000, 16_000, 4_000) if args.quick else (1_000_000, 1_000_000, 50_000)

    text, spans, planted = corpus(size, SEED)
    prose = corpus(prose_size, SEED + 1, identifiers=False).text
    slice_spans = []
    for span in spans:
        slice_spans.append(span)
        if span[1] >= slice_size:
            break
    slice_end = slice_spans[-1][1]
    analyzer, presidio_missing = presidio_analyzer()

    def presidio(piece: str) -> List[Found]:
        return [Found(r.start, r.end, r.entity_type[3:].lower(), True)
                for r in analyzer.analyze(piece, language="pt", entities=["BR_CPF", "BR_CNPJ"])]

    # Answers first, once, untimed: what each contender finds.
    answers = {
        "all": quiva_find(text), "cpf_cnpj": quiva_find(text, CPF_CNPJ), "docbr": quiva_find(text, DOCBR),
        "stdnum": regex_stdnum(text), "regex_docbr": regex_docbr(text),
        "slice_quiva": per_document(lambda t: quiva_find(t, CPF_CNPJ), text, slice_spans),
    }
    if analyzer is not None:
        answers["slice_presidio"] = per_document(presidio, text, slice_spans)
    on_prose = {"every document": qx.find(prose), "CPF+CNPJ, regex + python-stdnum": regex_stdnum(prose),
                "seven documents, regex + validate-docbr": regex_docbr(prose)}

    # Timings. quiva's rows and their contenders, all in the same rounds.
    nbytes, prose_bytes = len(text.encode()), len(prose.encode())
    slice_text = text[:slice_end]
    slice_bytes = len(slice_text.encode())
    slice_docs = [text[s:e] for s, e in slice_spans]
    Q_ALL, Q_CC, Q_DOCBR = "find, every document", "find, CPF+CNPJ", "find, validate-docbr's seven"
    FLOOR, SCAN = "floor noop_utf8", "regex shapes, no check"
    STD, VDB = "regex + python-stdnum", "regex + validate-docbr"
    Q_SLICE, PRESIDIO = "find per document, CPF+CNPJ (slice)", "Presidio per document (slice)"
    PRESIDIO_ONE = "Presidio, one call on the slice"
    FIND = qx.find
    cases = {}
    for label, subject in (("text", text), ("prose", prose)):
        contenders = {
            Q_ALL: lambda s=subject: FIND(s), Q_CC: lambda s=subject: FIND(s, documents=CPF_CNPJ),
            Q_DOCBR: lambda s=subject: FIND(s, documents=DOCBR), FLOOR: lambda s=subject: quiva_floor.noop_utf8(s),
            SCAN: lambda s=subject: regex_count(s), STD: lambda s=subject: regex_stdnum(s),
            VDB: lambda s=subject: regex_docbr(s),
        }
        if label == "text":
            contenders[Q_SLICE] = lambda: [FIND(d, documents=CPF_CNPJ) for d in slice_docs]
            if analyzer is not None:
                contenders[PRESIDIO] = lambda: [analyzer.analyze(d, language="pt", entities=["BR_CPF", "BR_CNPJ"])
                                                for d in slice_docs]
                contenders[PRESIDIO_ONE] = lambda: analyzer.analyze(slice_text, language="pt",
                                                                    entities=["BR_CPF", "BR_CNPJ"])
        print(f"timing on the {label} ({len(contenders)} contenders, {rounds} rounds)...", file=sys.stderr, flush=True)
        cases[label] = run_rounds(contenders, rounds=rounds, min_time=min_time, seed=SEED)

    def mbps(times: List[float], size_bytes: int) -> str:
        return f"{size_bytes / sorted(times)[len(times) // 2] / 1e6:,.0f}"

    rows = []
    for label, size_bytes in (("text", nbytes), ("prose", prose_bytes)):
        t = cases[label]
        what = (f"the text ({nbytes / 1e6:.2f} MB)" if label == "text"
                else f"prose only ({prose_bytes / 1e6:.2f} MB)")
        rows += [
            f"| {what} | **quiva_extra.find, every document** | {mbps(t[Q_ALL], size_bytes)} MB/s | "
            f"÷ find, CPF+CNPJ: {spread(per_round(t, Q_CC, Q_ALL))} |",
            f"|  | **quiva_extra.find, CPF+CNPJ** | {mbps(t[Q_CC], size_bytes)} MB/s | 1 |",
            f"|  | **quiva_extra.find, validate-docbr's seven** | {mbps(t[Q_DOCBR], size_bytes)} MB/s | "
            f"÷ find, CPF+CNPJ: {spread(per_round(t, Q_CC, Q_DOCBR))} |",
            f"|  | floor: `quiva_floor.noop_utf8(text)` |  | ÷ find, CPF+CNPJ: {spread(per_round(t, Q_CC, FLOOR))}; "
            f"÷ find, every document: {spread(per_round(t, Q_ALL, FLOOR))} |",
            f"|  | the CPF and CNPJ regex alone, no check |  | ÷ find, CPF+CNPJ: {spread(per_round(t, Q_CC, SCAN))}; "
            f"÷ find, every document: {spread(per_round(t, Q_ALL, SCAN))} |",
            f"|  | regex + python-stdnum (CPF, CNPJ) |  | ÷ find, CPF+CNPJ: **{spread(per_round(t, Q_CC, STD))}** |",
            f"|  | regex + validate-docbr (seven documents) |  | ÷ find, validate-docbr's seven: "
            f"**{spread(per_round(t, Q_DOCBR, VDB))}** |",
        ]
        if label == "text":
            rows.append(f"| the first documents of the text ({slice_bytes / 1e3:.0f} kB, "
                        f"{len(slice_docs)} documents) | "
                        f"**quiva_extra.find per document, CPF+CNPJ** | {mbps(t[Q_SLICE], slice_bytes)} MB/s | "
                        f"per byte ÷ find, CPF+CNPJ on the whole text: "
                        f"{spread(per_round(t, Q_CC, Q_SLICE, nbytes, slice_bytes))} |")
            if analyzer is not None:
                rows.append(f"|  | Presidio per document, CPF+CNPJ |  | ÷ find per document on the same documents: "
                            f"**{spread(per_round(t, Q_SLICE, PRESIDIO))}**; per byte ÷ find, CPF+CNPJ on the whole "
                            f"text: {spread(per_round(t, Q_CC, PRESIDIO, nbytes, slice_bytes))} |")
                rows.append(f"|  | Presidio, one call on all {len(slice_docs)} documents, CPF+CNPJ |  | "
                            f"÷ find per document on the same documents: "
                            f"{spread(per_round(t, Q_SLICE, PRESIDIO_ONE))}; per byte ÷ find, CPF+CNPJ on the "
                            f"whole text: {spread(per_round(t, Q_CC, PRESIDIO_ONE, nbytes, slice_bytes))} |")
            else:
                rows.append(f"|  | Presidio | not run: {presidio_missing} |  |")

    # What each finds.
    def cell(name: str, document: str, with_alternatives: bool = False) -> str:
        s = score(answers[name], planted_in[name], document)
        alt = f" (+{s.alternative} as an alternative)" if with_alternatives and s.alternative else ""
        return f"{s.found}{alt} · {s.false}"

    slice_planted = [p for p in planted if p.end <= slice_end]
    planted_in = {name: (slice_planted if name.startswith("slice") else planted) for name in answers}
    recall = []
    for document in WEIGHTS:
        valid = sum(p.valid for p in planted if p.document == document)
        invalid = sum(not p.valid for p in planted if p.document == document)
        s_all = score(answers["all"], planted, document)
        recall.append(
            f"| {document} | {valid} | {invalid} | {cell('all', document, True)} | {s_all.flagged} | "
            + (f"{cell('docbr', document, True)} | " if document in DOCBR else "— | ")
            + (f"{cell('cpf_cnpj', document)} | {cell('stdnum', document)} | " if document in CPF_CNPJ
               else "— | — | ")
            + (f"{cell('regex_docbr', document)} |" if document in DOCBR else "— |"))
    slice_rows = []
    for document in CPF_CNPJ:
        valid = sum(p.valid for p in slice_planted if p.document == document)
        presidio_cell = cell("slice_presidio", document) if analyzer is not None else "not run"
        slice_rows.append(f"| {document} | {valid} | {cell('slice_quiva', document)} | {presidio_cell} |")

    prose_counts = "; ".join(f"{name}: {sum(1 for m in found if m.valid)} valid, "
                             f"{sum(1 for m in found if not m.valid)} invalid" for name, found in on_prose.items())
    counts = {d: sum(1 for p in planted if p.document == d) for d in ("pedido", "protocolo")}
    mode = "smoke mode (its numbers mean nothing)" if args.quick else (
        f"standard mode ({rounds} rounds, each contender timed for at least 20 ms of thread CPU time per round, "
        "contenders interleaved in a shuffled order)")
    presidio_version = f", presidio-analyzer {version('presidio-analyzer')} (spaCy {version('spacy')}, blank " \
                       "`pt` pipeline)" if analyzer is not None else ""
    report = "\n".join([
        f"Measured in **{mode}** with `bench/find.py`: {platform.python_implementation()} "
        f"{platform.python_version()}; python-stdnum {version('python-stdnum')}, validate-docbr "
        f"{version('validate-docbr')}{presidio_version}, Faker {version('faker')}. The text: {len(spans):,} "
        f"tickets, rulings and notes, {len(text):,} characters ({nbytes:,} bytes of UTF-8), "
        f"{sum(p.document in WEIGHTS for p in planted):,} identifiers planted "
        f"({sum(p.document in WEIGHTS and not p.valid for p in planted):,} of them with a wrong check digit) beside "
        f"{counts['pedido']:,} order numbers (6 to 10 digits) and {counts['protocolo']:,} protocol and tracking "
        f"numbers (11 to 15 digits); the prose-only text: {len(prose):,} characters, no identifier, no number "
        "longer than 10 digits. *× quiva* is the median of per-round ratios contender ÷ quiva with the lower and "
        "upper quartiles (above 1: slower than quiva); MB/s (10⁶ bytes of UTF-8 per second of thread CPU time) are "
        "from the median round.",
        "",
        "| input | contender | quiva's MB/s | × quiva (IQR) |",
        "| --- | --- | ---: | --- |",
        *rows,
        "",
        "What each finds on the text, per document: *found · false*, where *found* counts the planted valid "
        "values reported as that document and valid (their spans overlapping), and *false* the valid reports of "
        "that document where no valid one was planted. *flagged*: planted values with a wrong check digit that "
        "find reports as the document with `valid=False` (the regex contenders drop them).",
        "",
        "| document | valid planted | wrong check digit planted | find, every document | flagged | "
        "find, validate-docbr's seven | find, CPF+CNPJ | regex + python-stdnum | regex + validate-docbr |",
        "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |",
        *recall,
        "",
        f"On the first {len(slice_docs)} documents ({slice_bytes / 1e3:.0f} kB), called once per document:",
        "",
        "| document | valid planted | find, CPF+CNPJ | Presidio |",
        "| --- | ---: | ---: | ---: |",
        *slice_rows,
        "",
        f"On the prose-only text: {prose_counts}.",
    ])
    if args.write and not args.quick:
        readme = HERE / "README.md"
        body = readme.read_text(encoding="utf-8")
        begin, end = body.index(MARK_BEGIN) + len(MARK_BEGIN), body.index(MARK_END)
        readme.write_text(body[:begin] + "\n" + report + "\n" + body[end:], encoding="utf-8")
        print("written: bench/README.md, between the find markers")
    else:
        print(report)

    # Examples of what each missed and reported wrongly, to read (not written anywhere).
    print("\nExamples:")
    for name, documents in (("all", WEIGHTS), ("cpf_cnpj", CPF_CNPJ), ("stdnum", CPF_CNPJ), ("regex_docbr", DOCBR),
                            ("slice_presidio", CPF_CNPJ)):
        if name not in answers:
            continue
        for document in documents:
            s = score(answers[name], planted_in[name], document)
            if s.examples_false:
                where = Counter(what_is_at(f, planted) + (f" ({'with' if over_alternative(f, planted) else 'without'}"
                                                          " it among the alternatives)" if name == "all" else "")
                                for f in s.examples_false)
                print(f"  {name}: {len(s.examples_false)} false {document}: {dict(where)}")
            for start in s.examples_missed[:3]:
                p = next(p for p in planted if p.start == start)
                near = [f for f in answers[name] if f.start < p.end and p.start < f.end]
                print(f"  {name}: missed {document}: {context(text, p.start, p.end)!r} -> {near}")
            for f in s.examples_false[:3]:
                print(f"  {name}: false {document} on {what_is_at(f, planted)}: {context(text, f.start, f.end)!r} "
                      f"(confidence {f.confidence:g}, alternatives {f.alternatives})")
            if name == "all":
                for start in s.examples_unflagged[:2]:
                    p = next(p for p in planted if p.start == start)
                    near = [f for f in answers[name] if f.start < p.end and p.start < f.end]
                    print(f"  {name}: wrong check digit not flagged as {document}: "
                          f"{context(text, p.start, p.end)!r} -> {near}")
    for name, found in on_prose.items():
        for m in found[:3]:
            print(f"  prose: {name}: {m[2]} {context(prose, m[0], m[1])!r}")


if __name__ == "__main__":
    main()
