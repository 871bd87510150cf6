# Type information for the quiva_extra extension module, installed as the stub-only
# package quiva_extra-stubs (PEP 561). Its States are quiva's own.
import datetime
from decimal import Decimal
import sys
from typing import Callable, Iterable, List, Literal, Optional, Tuple, TypedDict, Union, final

from _typeshed import structseq

from quiva import State

__all__ = [
    "pis_is_valid",
    "pis_is_valid_strict",
    "pis_format",
    "pis_remove_symbols",
    "pis_generate",
    "cnh_is_valid",
    "cnh_is_valid_strict",
    "cnh_format",
    "cnh_remove_symbols",
    "cnh_generate",
    "titulo_is_valid",
    "titulo_is_valid_strict",
    "titulo_format",
    "titulo_remove_symbols",
    "titulo_generate",
    "titulo_uf",
    "renavam_is_valid",
    "renavam_is_valid_strict",
    "renavam_format",
    "renavam_remove_symbols",
    "renavam_generate",
    "cns_is_valid",
    "cns_is_valid_strict",
    "cns_format",
    "cns_remove_symbols",
    "cns_generate",
    "cns_kind",
    "certidao_is_valid",
    "certidao_is_valid_strict",
    "certidao_format",
    "certidao_remove_symbols",
    "certidao_generate",
    "certidao_fields",
    "placa_is_valid",
    "placa_is_valid_strict",
    "placa_format",
    "placa_remove_symbols",
    "placa_generate",
    "placa_kind",
    "placa_to_mercosul",
    "telefone_is_valid",
    "telefone_is_valid_strict",
    "telefone_format",
    "telefone_remove_symbols",
    "telefone_generate",
    "telefone_kind",
    "telefone_state",
    "telefone_e164",
    "processo_is_valid",
    "processo_is_valid_strict",
    "processo_format",
    "processo_remove_symbols",
    "processo_generate",
    "processo_fields",
    "ie_is_valid",
    "ie_is_valid_strict",
    "ie_format",
    "ie_remove_symbols",
    "ie_generate",
    "chave_is_valid",
    "chave_is_valid_strict",
    "chave_format",
    "chave_remove_symbols",
    "chave_fields",
    "chave_generate",
    "boleto_is_valid",
    "boleto_is_valid_strict",
    "boleto_format",
    "boleto_remove_symbols",
    "boleto_to_barcode",
    "boleto_to_linha",
    "boleto_fields",
    "pix_key_kind",
    "pix_key_is_valid",
    "pix_key_normalize",
    "brcode_is_valid",
    "brcode_parse",
    "brcode_build",
    "municipio_code",
    "municipio_suggest",
    "Match",
    "find",
    "redact",
    "pseudonymize",
    "reidentify",
    "token",
]

# The fields of a certidão's matrícula, as written in it.
class _CertidaoFields(TypedDict):
    serventia: int
    acervo: int
    servico: int
    ano: int
    tipo_livro: int
    livro: int
    folha: int
    termo: int

# The fields of a CNJ case number, as written in it, and its segment's name and court's abbreviation.
class _ProcessoFields(TypedDict):
    sequencial: int
    digito_verificador: int
    ano: int
    segmento: int
    tribunal: int
    origem: int
    segmento_nome: str
    tribunal_sigla: str

# The fields of an access key, as written in it.
class _ChaveFields(TypedDict):
    uf: State
    year: int
    month: int
    emitter: str
    model: Literal["NF-e", "NFC-e", "CT-e", "CT-e OS", "MDF-e", "BP-e", "NF3e", "NFCom"]
    series: int
    number: int
    emission_type: int
    code: str
    check_digit: int

# The fields of a boleto: a bank's bill or a utility's.
class _BoletoFields(TypedDict):
    kind: Literal["bancario", "arrecadacao"]
    bank: Optional[str]
    segment: Optional[int]
    amount: Optional[Decimal]
    currency: Optional[Literal["real", "other"]]
    due_date: Optional[datetime.date]
    barcode: str

# The fields of a PIX BR Code.
class _BrcodeFields(TypedDict):
    key: Optional[str]
    url: Optional[str]
    info: Optional[str]
    initiation: Optional[int]
    category: str
    amount: Optional[Decimal]
    name: str
    city: str
    postal_code: Optional[str]
    txid: str
    crc: str

# pis
def pis_is_valid(pis: str) -> bool: ...
def pis_is_valid_strict(pis: str) -> None: ...
def pis_format(pis: str) -> Optional[str]: ...
def pis_remove_symbols(pis: str) -> str: ...
def pis_generate() -> str: ...

# cnh
def cnh_is_valid(cnh: str) -> bool: ...
def cnh_is_valid_strict(cnh: str) -> None: ...
def cnh_format(cnh: str) -> Optional[str]: ...
def cnh_remove_symbols(cnh: str) -> str: ...
def cnh_generate() -> str: ...

# titulo
def titulo_is_valid(titulo: str) -> bool: ...
def titulo_is_valid_strict(titulo: str) -> None: ...
def titulo_format(titulo: str) -> Optional[str]: ...
def titulo_remove_symbols(titulo: str) -> str: ...
def titulo_generate() -> str: ...
def titulo_uf(titulo: str) -> Optional[State]: ...

# renavam
def renavam_is_valid(renavam: str) -> bool: ...
def renavam_is_valid_strict(renavam: str) -> None: ...
def renavam_format(renavam: str) -> Optional[str]: ...
def renavam_remove_symbols(renavam: str) -> str: ...
def renavam_generate() -> str: ...

# cns
def cns_is_valid(cns: str) -> bool: ...
def cns_is_valid_strict(cns: str) -> None: ...
def cns_format(cns: str) -> Optional[str]: ...
def cns_remove_symbols(cns: str) -> str: ...
def cns_generate() -> str: ...
def cns_kind(cns: str) -> Optional[Literal["definitivo", "provisorio"]]: ...

# certidao
def certidao_is_valid(certidao: str) -> bool: ...
def certidao_is_valid_strict(certidao: str) -> None: ...
def certidao_format(certidao: str) -> Optional[str]: ...
def certidao_remove_symbols(certidao: str) -> str: ...
def certidao_generate() -> str: ...
def certidao_fields(certidao: str) -> Optional[_CertidaoFields]: ...

# placa
def placa_is_valid(placa: str) -> bool: ...
def placa_is_valid_strict(placa: str) -> None: ...
def placa_format(placa: str) -> Optional[str]: ...
def placa_remove_symbols(placa: str) -> str: ...
def placa_generate() -> str: ...
def placa_kind(placa: str) -> Optional[Literal["antiga", "mercosul"]]: ...
def placa_to_mercosul(placa: str) -> Optional[str]: ...

# telefone
def telefone_is_valid(telefone: str) -> bool: ...
def telefone_is_valid_strict(telefone: str) -> None: ...
def telefone_format(telefone: str) -> Optional[str]: ...
def telefone_remove_symbols(telefone: str) -> str: ...
def telefone_generate() -> str: ...
def telefone_kind(
    telefone: str,
) -> Optional[Literal["movel", "fixo", "gratuito", "compartilhado", "doacao", "valor_adicionado"]]: ...
def telefone_state(telefone: str) -> Optional[State]: ...
def telefone_e164(telefone: str) -> Optional[str]: ...

# processo
def processo_is_valid(processo: str) -> bool: ...
def processo_is_valid_strict(processo: str) -> None: ...
def processo_format(processo: str) -> Optional[str]: ...
def processo_remove_symbols(processo: str) -> str: ...
def processo_generate() -> str: ...
def processo_fields(processo: str) -> Optional[_ProcessoFields]: ...

# ie: the state as a State or its abbreviation, in any case
def ie_is_valid(ie: str, uf: Union[State, str]) -> bool: ...
def ie_is_valid_strict(ie: str, uf: Union[State, str]) -> None: ...
def ie_format(ie: str, uf: Union[State, str]) -> Optional[str]: ...
def ie_remove_symbols(ie: str, uf: Union[State, str]) -> str: ...
def ie_generate(uf: Union[State, str]) -> str: ...

# One form of one state's inscrição estadual.
class _IeShape(TypedDict):
    uf: State
    mask: str
    digits: int
    prefix: str

def _ie_shapes() -> List[_IeShape]: ...

# chave
def chave_is_valid(chave: str) -> bool: ...
def chave_is_valid_strict(chave: str) -> None: ...
def chave_format(chave: str) -> Optional[str]: ...
def chave_remove_symbols(chave: str) -> str: ...
def chave_fields(chave: str) -> Optional[_ChaveFields]: ...
def chave_generate(model: Optional[int] = 55) -> str: ...

# boleto
def boleto_is_valid(boleto: str) -> bool: ...
def boleto_is_valid_strict(boleto: str) -> None: ...
def boleto_format(boleto: str) -> Optional[str]: ...
def boleto_remove_symbols(boleto: str) -> str: ...
def boleto_to_barcode(boleto: str) -> Optional[str]: ...
def boleto_to_linha(boleto: str) -> Optional[str]: ...
def boleto_fields(boleto: str) -> Optional[_BoletoFields]: ...

# pix
def pix_key_kind(key: str) -> Optional[Literal["cpf", "cnpj", "email", "telefone", "aleatoria"]]: ...
def pix_key_is_valid(key: str) -> bool: ...
def pix_key_normalize(key: str) -> Optional[str]: ...
def brcode_is_valid(payload: str) -> bool: ...
def brcode_parse(payload: str) -> _BrcodeFields: ...
def brcode_build(
    key: str,
    *,
    amount: Union[int, Decimal, str, None] = None,
    name: str,
    city: str,
    txid: Optional[str] = "***",
) -> str: ...

# municipality names as people write them
def municipio_code(name: str, uf: Union[State, str, None] = None) -> Optional[int]: ...
def municipio_suggest(name: str, uf: Union[State, str, None] = None, limit: Optional[int] = 3) -> List[str]: ...

# finding identifiers in free text
_FoundDocument = Literal[
    "cpf", "cnpj", "pis", "cns", "titulo", "renavam", "cnh", "telefone", "placa", "processo", "cep", "chave",
    "boleto", "certidao",
]

@final
class Match(structseq[object], Tuple[int, int, str, str, str, bool, float, Tuple[str, ...]]):
    if sys.version_info >= (3, 10):
        __match_args__ = ("start", "end", "document", "text", "value", "valid", "confidence", "alternatives")
    @property
    def start(self) -> int: ...
    @property
    def end(self) -> int: ...
    @property
    def document(self) -> _FoundDocument: ...
    @property
    def text(self) -> str: ...
    @property
    def value(self) -> str: ...
    @property
    def valid(self) -> bool: ...
    @property
    def confidence(self) -> float: ...
    @property
    def alternatives(self) -> Tuple[_FoundDocument, ...]: ...

def find(text: str, *, documents: Union[str, Iterable[str], None] = None) -> List[Match]: ...
def redact(
    text: str,
    *,
    documents: Union[str, Iterable[str], None] = None,
    replace: Union[Literal["label", "mask"], Callable[[Match], str]] = "label",
    invalid: bool = False,
) -> str: ...

# protecting them: pseudonyms and tokens
_PseudonymDocument = Literal["cpf", "cnpj", "pis", "cnh", "renavam", "telefone"]

def pseudonymize(value: str, document: _PseudonymDocument, *, key: bytes, tweak: Optional[bytes] = b"") -> str: ...
def reidentify(value: str, document: _PseudonymDocument, *, key: bytes, tweak: Optional[bytes] = b"") -> str: ...
def token(value: str, *, key: bytes, length: Optional[int] = 16) -> str: ...
def _pseudonyms(values: Union[str, Iterable[str]], document: str, key: bytes, tweak: bytes, back: bool) -> List[Optional[str]]: ...
