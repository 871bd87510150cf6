"""The finder on the labelled corpus (tests/find_corpus.py): with the words people write
before each identifier, every valid one is found as its document and nothing else is
reported; without them, every one is still found at its span, its document named or,
where shape and rule cannot tell (an 11-digit PIS is a valid RENAVAM), among the
alternatives it reports."""
from collections import Counter

import pytest

from find_corpus import corpus, score

RECALL = 0.995
PRECISION = 0.99


def explain(text, result):
    missed = Counter(label.document for label in result.missed)
    wrong = Counter(match[2] for match in result.wrong)
    around = [text[max(0, label.start - 50):label.end + 10] for label in result.missed[:3]]
    around += [text[max(0, match[0] - 50):match[1] + 10] for match in result.wrong[:3]]
    return f"missed {dict(missed)}, wrong {dict(wrong)}: {around}"


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_with_context_each_document_is_found_as_itself(seed):
    text, labels = corpus(seed, documents=1500)
    result = score(text, labels)
    assert result.recall >= RECALL and result.precision >= PRECISION, explain(text, result)


@pytest.mark.parametrize("seed", [1, 2])
def test_without_context_each_identifier_is_still_found(seed):
    text, labels = corpus(seed, documents=1500, context=False)
    result = score(text, labels, by_document=False)
    assert result.recall >= RECALL and result.precision >= PRECISION, explain(text, result)
    # By document alone the eleven bare digits of a RENAVAM or a CNH read as the likelier
    # PIS or CPF: those are the misses, each with the right document among its
    # alternatives (counted just above).
    by_document = score(text, labels)
    assert {label.document for label in by_document.missed} <= {"renavam", "cnh", "pis", "cpf"}


def test_the_score_can_fail():
    text, labels = corpus(4, documents=50)
    shifted = [label._replace(start=label.start + 1) for label in labels]
    assert score(text, shifted).recall == 0
    renamed = [label._replace(document="placa" if label.document != "placa" else "cpf") for label in labels]
    assert score(text, renamed).precision == 0
