# Type information for the quiva extension module (a stub-only package, PEP 561).
from typing import ClassVar, List, Optional, Tuple, final

__all__ = [
    "Region",
    "State",
    "state_abbreviation",
    "state_name",
    "state_region",
    "state_from_abbreviation",
    "all_states",
    "FiscalRegion",
    "Cpf",
    "cpf_is_valid",
    "cpf_is_valid_strict",
    "cpf_format",
    "cpf_remove_symbols",
    "cpf_generate",
    "cpf_compute_check_digits",
    "CnpjKind",
    "EstablishmentType",
    "Cnpj",
    "cnpj_is_valid",
    "cnpj_is_valid_strict",
    "cnpj_format",
    "cnpj_remove_symbols",
    "cnpj_generate",
    "cnpj_compute_check_digits",
    "PostalRegion",
    "Cep",
    "cep_is_valid",
    "cep_is_valid_strict",
    "cep_format",
    "cep_remove_symbols",
    "cep_generate",
    "cep_generate_for_region",
    "cep_generate_for_state",
    "Rg",
    "rg_is_valid",
    "rg_is_valid_strict",
    "rg_format",
    "rg_remove_symbols",
    "rg_compute_check_digit",
    "rg_generate",
    "Municipio",
    "municipio_from_ibge_code",
    "municipio_capital_of",
    "municipios_by_state",
    "municipio_search_by_name",
    "municipio_count",
]

class _Enumeration:
    """One shared object per variant: compares equal to itself and to its integer (`int()` gives it); unhashable, unordered, not iterable, not an `enum.Enum`."""
    # Variants compare equal to their own variant and to their integer value;
    # they are unhashable and not ordered.
    def __int__(self, /) -> int: ...
    def __eq__(self, other: object, /) -> bool: ...
    def __ne__(self, other: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

@final
class Region(_Enumeration):
    """The five geographic regions of Brazil."""
    Norte: ClassVar[Region]
    Nordeste: ClassVar[Region]
    CentroOeste: ClassVar[Region]
    Sudeste: ClassVar[Region]
    Sul: ClassVar[Region]

@final
class State(_Enumeration):
    """The 27 federative units (26 states and the Federal District), in alphabetical order of abbreviation."""
    AC: ClassVar[State]
    AL: ClassVar[State]
    AM: ClassVar[State]
    AP: ClassVar[State]
    BA: ClassVar[State]
    CE: ClassVar[State]
    DF: ClassVar[State]
    ES: ClassVar[State]
    GO: ClassVar[State]
    MA: ClassVar[State]
    MG: ClassVar[State]
    MS: ClassVar[State]
    MT: ClassVar[State]
    PA: ClassVar[State]
    PB: ClassVar[State]
    PE: ClassVar[State]
    PI: ClassVar[State]
    PR: ClassVar[State]
    RJ: ClassVar[State]
    RN: ClassVar[State]
    RO: ClassVar[State]
    RR: ClassVar[State]
    RS: ClassVar[State]
    SC: ClassVar[State]
    SE: ClassVar[State]
    SP: ClassVar[State]
    TO: ClassVar[State]

def state_abbreviation(state: State) -> str:
    """Get the abbreviation of a state (e.g. "SP")."""
def state_name(state: State) -> str:
    """Get the full name of a state (e.g. "São Paulo")."""
def state_region(state: State) -> Region:
    """Get the geographic region of a state."""
def state_from_abbreviation(abbr: str) -> Optional[State]:
    """Parse a state from its two-letter abbreviation (case-insensitive); None if there is no such state."""
def all_states() -> List[State]:
    """Returns all 27 Brazilian states, in the order of their integer values."""

@final
class FiscalRegion(_Enumeration):
    """The fiscal region a CPF was issued in, named by the 9th digit (0 = Rs ... 9 = PrSc)."""
    Rs: ClassVar[FiscalRegion]
    DfGoMsMtTo: ClassVar[FiscalRegion]
    AcAmApPaRoRr: ClassVar[FiscalRegion]
    CeMaPi: ClassVar[FiscalRegion]
    AlPbPeRn: ClassVar[FiscalRegion]
    BaSe: ClassVar[FiscalRegion]
    Mg: ClassVar[FiscalRegion]
    EsRj: ClassVar[FiscalRegion]
    Sp: ClassVar[FiscalRegion]
    PrSc: ClassVar[FiscalRegion]

@final
class Cpf:
    """A valid CPF: immutable, compares by identity, made only by `parse` and the generators."""
    @staticmethod
    def parse(raw: str) -> Cpf:
        """Parse a CPF string (accepts exactly `###.###.###-##` or `###########`); ValueError names the first failed rule."""
    @staticmethod
    def generate() -> Cpf:
        """Generate a random valid CPF."""
    @staticmethod
    def generate_for_region(region: FiscalRegion) -> Cpf:
        """Generate a random valid CPF for a specific fiscal region (its 9th digit)."""
    def as_str(self) -> str:
        """Unformatted 11-digit string."""
    def formatted(self) -> str:
        """Formatted as `###.###.###-##`."""
    def masked(self) -> str:
        """Masked as `XXX.***.***-XX`: first three and last two digits shown."""
    @property
    def fiscal_region(self) -> FiscalRegion:
        """Fiscal region derived from the 9th digit."""
    @property
    def check_digits(self) -> Tuple[int, int]:
        """The two check digits as `(d1, d2)`."""

def cpf_is_valid(cpf: str) -> bool:
    """Lenient CPF validation: every character but the ASCII digits is dropped first, then 11 digits, not all equal, with the right check digits."""
def cpf_is_valid_strict(cpf: str) -> None:
    """Strict CPF validation: returns None when valid, raises ValueError with the reason otherwise."""
def cpf_format(cpf: str) -> Optional[str]:
    """Format a CPF string as `###.###.###-##` after dropping every non-digit; None unless exactly 11 digits remain. Check digits are not tested."""
def cpf_remove_symbols(cpf: str) -> str:
    """Remove every character but the ASCII digits (possibly leaving an empty string)."""
def cpf_generate() -> str:
    """Generate a random valid CPF as an 11-digit string."""
def cpf_compute_check_digits(base: str) -> Optional[Tuple[int, int]]:
    """Compute the two check digits of a 9-digit CPF base (non-digits dropped first); None unless 9 digits remain."""

@final
class CnpjKind(_Enumeration):
    """Whether a CNPJ is all digits (Numeric) or has letters in its first 12 characters (Alphanumeric)."""
    Numeric: ClassVar[CnpjKind]
    Alphanumeric: ClassVar[CnpjKind]

@final
class EstablishmentType(_Enumeration):
    """Matriz (head office, ordem 0001) or Filial (any other establishment)."""
    Matriz: ClassVar[EstablishmentType]
    Filial: ClassVar[EstablishmentType]

@final
class Cnpj:
    """A valid CNPJ, numeric or alphanumeric: immutable, compares by identity, made only by `parse` and the generators."""
    @staticmethod
    def parse(raw: str) -> Cnpj:
        """Parse a CNPJ string (accepts exactly `XX.XXX.XXX/XXXX-DD` or 14 raw characters; letters upper case); ValueError names the first failed rule."""
    @staticmethod
    def generate(kind: CnpjKind) -> Cnpj:
        """Generate a random valid CNPJ of the given kind."""
    @staticmethod
    def generate_matriz(kind: CnpjKind) -> Cnpj:
        """Generate a random valid CNPJ of the given kind with ordem "0001" (Matriz)."""
    def as_str(self) -> str:
        """Unformatted 14-character string."""
    def formatted(self) -> str:
        """Formatted as `XX.XXX.XXX/XXXX-DD`."""
    def masked(self) -> str:
        """Masked as `XX.XXX.XXX/****-**`: the raiz shown, ordem and check digits hidden."""
    def raiz(self) -> str:
        """Root (positions 1-8): identifies the company."""
    def ordem(self) -> str:
        """Order (positions 9-12): identifies the establishment."""
    @property
    def kind(self) -> CnpjKind:
        """Whether the CNPJ is numeric or alphanumeric."""
    @property
    def establishment_type(self) -> EstablishmentType:
        """Whether this is the Matriz (ordem 0001) or a Filial."""
    @property
    def check_digits(self) -> Tuple[int, int]:
        """The two check digits as `(d1, d2)`."""

def cnpj_is_valid(cnpj: str) -> bool:
    """Lenient CNPJ validation: every character but the ASCII letters and digits is dropped and letters are upper-cased first, then 14 characters with the right check digits."""
def cnpj_is_valid_strict(cnpj: str) -> None:
    """Strict CNPJ validation: returns None when valid, raises ValueError with the reason otherwise."""
def cnpj_format(cnpj: str) -> Optional[str]:
    """Format a CNPJ string as `XX.XXX.XXX/XXXX-DD` after dropping symbols and upper-casing; None unless 14 characters remain. Check digits are not tested."""
def cnpj_remove_symbols(cnpj: str) -> str:
    """Keep only the ASCII letters (upper-cased) and digits."""
def cnpj_generate(kind: CnpjKind) -> str:
    """Generate a random valid CNPJ of the given kind as a 14-character string."""
def cnpj_compute_check_digits(base: str) -> Optional[Tuple[int, int]]:
    """Compute the two check digits of a 12-character CNPJ base (symbols dropped, letters upper-cased first); None unless 12 characters remain."""

@final
class PostalRegion(_Enumeration):
    """The postal region of a CEP, named by its first digit (0 = GranSaoPaulo ... 9 = Rs)."""
    GranSaoPaulo: ClassVar[PostalRegion]
    InteriorSaoPaulo: ClassVar[PostalRegion]
    RjEs: ClassVar[PostalRegion]
    Mg: ClassVar[PostalRegion]
    BaSe: ClassVar[PostalRegion]
    PeAlPbRn: ClassVar[PostalRegion]
    CePiMaPaAmAcApRr: ClassVar[PostalRegion]
    DfGoToMtMsRo: ClassVar[PostalRegion]
    PrSc: ClassVar[PostalRegion]
    Rs: ClassVar[PostalRegion]

@final
class Cep:
    """A well-formed CEP: immutable, compares by identity, made only by `parse` and the generators."""
    @staticmethod
    def parse(raw: str) -> Cep:
        """Parse a CEP string (accepts exactly `#####-###` or `########`); ValueError names the first failed rule."""
    @staticmethod
    def generate() -> Cep:
        """Generate a random CEP, uniform over all 8-digit CEPs (it may fall in no state's range: `state` is then None)."""
    @staticmethod
    def generate_for_region(region: PostalRegion) -> Cep:
        """Generate a random CEP for a given postal region (uniform over the CEPs with its first digit)."""
    @staticmethod
    def generate_for_state(state: State) -> Cep:
        """Generate a random CEP within one of the ranges of a given state."""
    def as_str(self) -> str:
        """Unformatted 8-digit string."""
    def formatted(self) -> str:
        """Formatted as `#####-###`."""
    def masked(self) -> str:
        """Masked as `#####-***`: the last three digits hidden."""
    @property
    def postal_region(self) -> PostalRegion:
        """Postal region derived from the 1st digit."""
    @property
    def state(self) -> Optional[State]:
        """The state whose CEP range holds this CEP, or None when none does."""

def cep_is_valid(cep: str) -> bool:
    """Lenient CEP validation: every character but the ASCII digits is dropped first, then exactly 8 digits."""
def cep_is_valid_strict(cep: str) -> None:
    """Strict CEP validation: returns None when valid, raises ValueError with the reason otherwise."""
def cep_format(cep: str) -> Optional[str]:
    """Format a CEP string as `#####-###` after dropping every non-digit; None unless exactly 8 digits remain."""
def cep_remove_symbols(cep: str) -> str:
    """Remove every character but the ASCII digits (possibly leaving an empty string)."""
def cep_generate() -> str:
    """Generate a random CEP as an 8-digit string, uniform over all of them (it may fall in no state's range)."""
def cep_generate_for_region(region: PostalRegion) -> str:
    """Generate a random CEP for a given postal region, as an 8-digit string."""
def cep_generate_for_state(state: State) -> str:
    """Generate a random CEP within one of the ranges of a given state, as an 8-digit string."""

@final
class Rg:
    """A valid RG under the rule of its issuing UF: immutable, compares by identity, made only by `parse` and `generate`."""
    @staticmethod
    def parse(raw: str, uf: State) -> Rg:
        """Parse an RG under the rule of the given UF (SP: `##.###.###-D` or 9 characters with a verified check digit, D may be X; others: 5 to 14 digits)."""
    @staticmethod
    def generate(uf: State) -> Rg:
        """Generate a random valid RG. SP only; other UFs raise ValueError."""
    def as_str(self) -> str:
        """Unformatted body (SP: 9 characters, the last may be X)."""
    def formatted(self) -> str:
        """Formatted per the UF mask (SP: `##.###.###-D`; others: the bare digits)."""
    def masked(self) -> str:
        """Masked: the first 2 characters shown, the rest hidden."""
    def body(self) -> str:
        """Body without check digit (SP: the 8-digit base; others: the full string)."""
    @property
    def uf(self) -> State:
        """The UF whose rule this RG was parsed or generated under."""
    @property
    def check_digit(self) -> Optional[int]:
        """SP: the check value 0-10 (10 is written X); None for every other UF."""

def rg_is_valid(rg: str, uf: State) -> bool:
    """Lenient RG validation for a UF: every character but the digits (and, for SP, X or x) is dropped first, then the UF's length and check rules."""
def rg_is_valid_strict(rg: str, uf: State) -> None:
    """Strict RG validation for a UF: returns None when valid, raises ValueError with the reason otherwise."""
def rg_format(rg: str, uf: State) -> Optional[str]:
    """Format an RG for a UF after dropping symbols; None when the kept length is outside the UF's range. Check digits are not tested."""
def rg_remove_symbols(rg: str, uf: State) -> str:
    """Keep only the digits (and, for SP, X or x as upper-case X)."""
def rg_compute_check_digit(base: str, uf: State) -> Optional[int]:
    """SP: the check value 0-10 (10 is written X) of an 8-digit base (non-digits dropped first); None for other UFs or another digit count."""
def rg_generate(uf: State) -> str:
    """Generate a random valid RG as a bare string. SP only; other UFs raise ValueError."""

@final
class Municipio:
    """One of IBGE's municipalities: a shared, immutable record; compares by identity."""
    @property
    def ibge_code(self) -> int:
        """IBGE 7-digit code."""
    @property
    def name(self) -> str:
        """Municipality name, with its accents."""
    @property
    def state(self) -> State:
        """State this municipality belongs to."""
    @property
    def is_capital(self) -> bool:
        """Whether this municipality is a state capital."""

def municipio_from_ibge_code(code: int) -> Optional[Municipio]:
    """Find a municipality by its IBGE code; None if no municipality has it."""
def municipio_capital_of(state: State) -> Municipio:
    """Get the capital of a given state."""
def municipios_by_state(state: State) -> List[Municipio]:
    """Returns all municipalities in a given state, as a new list ordered by name."""
def municipio_search_by_name(query: str) -> List[Municipio]:
    """Find municipalities whose name contains the query after both are lowercased (exact simple lowercase: 'sao' does not find 'São'); the empty query finds all."""
def municipio_count() -> int:
    """Total number of municipalities."""
