"""A labelled Portuguese corpus for the finder: the places identifiers are written
(contracts, court rulings, support tickets, invoices, registration forms), each with
its context words, among distractors that are not documents (dates, money, protocol,
order and invoice numbers, OAB numbers, bank accounts, ISBNs, extensions). Every
identifier's span and document is known, so precision and recall can be counted.

    corpus(seed, documents=200, context=True) -> (text, [Label, ...])

Values come from quiva's and quiva_extra's own generators; the seed fixes the layout
and the words (the generators draw from the operating system, so the values differ
from run to run: a failure prints the text around what was missed).
"""
import random
from typing import Callable, Dict, List, NamedTuple, Tuple

import quiva
import quiva_extra as qx


class Label(NamedTuple):
    start: int
    end: int
    document: str
    text: str


def _telefone() -> str:
    number = qx.telefone_generate()
    return qx.telefone_format(number) if random.random() < 0.7 else "+55 " + number[:2] + " " + \
        qx.telefone_format(number).split(" ", 1)[1]


# Each document: how it is drawn (the written form, formatted or bare) and the phrases
# that introduce it, "{}" where the value goes.
WRITERS: Dict[str, Tuple[Callable[[random.Random], str], List[str]]] = {
    "cpf": (lambda r: (quiva.cpf_format if r.random() < 0.6 else str)(quiva.cpf_generate()),
            ["inscrito no CPF sob o nº {}", "CPF: {}", "portador do CPF {}", "CPF/MF nº {}", "CPF {}"]),
    "cnpj": (lambda r: (quiva.cnpj_format if r.random() < 0.7 else str)(
        quiva.cnpj_generate(quiva.CnpjKind.Alphanumeric if r.random() < 0.2 else quiva.CnpjKind.Numeric)),
        ["inscrita no CNPJ sob o nº {}", "CNPJ/MF {}", "CNPJ: {}"]),
    "pis": (lambda r: (qx.pis_format if r.random() < 0.5 else str)(qx.pis_generate()),
            ["PIS/PASEP {}", "NIS {}", "NIT: {}", "inscrição no PIS nº {}"]),
    "cns": (lambda r: (qx.cns_format if r.random() < 0.5 else str)(qx.cns_generate()),
            ["Cartão SUS nº {}", "CNS {}", "cartão nacional de saúde (CNS) {}"]),
    "titulo": (lambda r: (qx.titulo_format if r.random() < 0.5 else str)(qx.titulo_generate()),
               ["título de eleitor nº {}", "título eleitoral {}"]),
    "renavam": (lambda r: qx.renavam_generate(), ["RENAVAM {}", "código RENAVAM: {}"]),
    "cnh": (lambda r: qx.cnh_generate(), ["CNH nº {}", "habilitação (CNH) {}"]),
    "telefone": (lambda r: _telefone(), ["tel. {}", "telefone {}", "celular: {}", "WhatsApp {}", "fone {}"]),
    # Mercosul plates from the generator; older ones AAA-9999 drawn here (any letters and
    # digits make one).
    "placa": (lambda r: qx.placa_format(qx.placa_generate()) if r.random() < 0.5 else
              "".join(r.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3)) + f"-{r.randrange(10000):04d}",
              ["placa {}", "veículo de placa {}"]),
    "processo": (lambda r: (qx.processo_format if r.random() < 0.8 else str)(qx.processo_generate()),
                 ["Processo nº {}", "autos nº {}", "nos autos do processo {}"]),
    "cep": (lambda r: quiva.cep_format(quiva.cep_generate()), ["CEP {}", "CEP: {}"]),
    "chave": (lambda r: qx.chave_generate(), ["chave de acesso {}", "chave da NF-e {}"]),
    "certidao": (lambda r: (qx.certidao_format if r.random() < 0.5 else str)(qx.certidao_generate()),
                 ["certidão de nascimento, matrícula {}", "matrícula {}"]),
}

# Sentences around the identifiers, as the five kinds of document write them.
FILLERS = [
    "Pelo presente instrumento particular, as partes acima qualificadas têm entre si justo e contratado o seguinte.",
    "O autor requer a citação do réu para, querendo, contestar a presente ação no prazo legal.",
    "Cliente relata que o pedido não foi entregue e solicita o reembolso integral do valor pago.",
    "Nota fiscal emitida em 12/03/2024 no valor total de R$ 1.234,56, com vencimento em 30 dias.",
    "Dados cadastrais atualizados conforme documentos apresentados no atendimento presencial.",
    "Ante o exposto, julgo procedente o pedido para condenar a ré ao pagamento de R$ 15.000,00.",
    "Favor retornar o contato no horário comercial, das 9h às 18h, de segunda a sexta-feira.",
    "O imóvel situa-se na Rua das Palmeiras, 1.250, apto. 32, Jardim América, São Paulo/SP.",
]

# What is not a document, though it is written with digits.
DISTRACTORS = [
    "protocolo nº 2024.0001.2345", "pedido nº 98765432109", "OAB/SP 123.456", "OAB/RJ nº 98.765",
    "agência 1234-5, conta corrente 12345-6", "ISBN 978-85-359-0277-8", "ramal 2345", "NF nº 000.123.456",
    "em 05/11/2023 às 14:32", "valor de R$ 987.654,32", "código de rastreio AA123456789BR", "lote 0042/2024",
    "matrícula funcional 7731", "apólice 0102030405", "senha 4471",
    # Digits that pass a document's rule, introduced as something else.
    "protocolo 52998224725", "pedido 11144477735", "OAB/SP 12345678909",
]


def corpus(seed: int, documents: int = 200, context: bool = True) -> Tuple[str, List[Label]]:
    """A text of about `documents` identifiers among fillers and distractors. Without
    `context`, each identifier stands alone after a plain "nº" or a colon, so only its
    shape and rule can say what it is."""
    r = random.Random(seed)
    parts: List[str] = []
    labels: List[Label] = []
    at = 0

    def put(text: str) -> None:
        nonlocal at
        parts.append(text)
        at += len(text)

    names = sorted(WRITERS)
    for _ in range(documents):
        put(r.choice(FILLERS) + " ")
        if r.random() < 0.6:
            put(r.choice(DISTRACTORS) + ". ")
        document = r.choice(names)
        draw, phrases = WRITERS[document]
        value = draw(r)
        phrase = r.choice(phrases) if context else r.choice(["nº {}", "{}", "número: {}", "({})"])
        before, after = phrase.split("{}")
        put(before)
        labels.append(Label(at, at + len(value), document, value))
        put(value)
        put(after + ". ")
    return "".join(parts), labels


class Score(NamedTuple):
    true: int  # found, at its span, as its document, valid
    missed: List[Label]
    wrong: List[Tuple[int, int, str, str]]  # valid matches that are no label

    @property
    def recall(self) -> float:
        return self.true / (self.true + len(self.missed)) if self.true + len(self.missed) else 1.0

    @property
    def precision(self) -> float:
        return self.true / (self.true + len(self.wrong)) if self.true + len(self.wrong) else 1.0


def score(text: str, labels: List[Label], by_document: bool = True) -> Score:
    """How quiva_extra.find's valid matches meet the labels: by span and document (or,
    without `by_document`, by span alone, counting an unsettled reading whose
    alternatives hold the label's document as found)."""
    wanted = {(label.start, label.end): label for label in labels}
    true = 0
    wrong = []
    hit = set()
    for match in qx.find(text):
        if not match.valid:
            continue
        label = wanted.get((match.start, match.end))
        readings = (match.document,) if by_document else (match.document, *match.alternatives)
        if label is not None and label.document in readings:
            true += 1
            hit.add((match.start, match.end))
        else:
            wrong.append((match.start, match.end, match.document, match.text))
    missed = [label for key, label in wanted.items() if key not in hit]
    return Score(true, missed, wrong)
