"""Until _quiva_columns exports FUNCTIONS: the same rows, written out. Removed by the
merge of the compiled table."""

_UF = (" `uf` is one quiva.State or a state abbreviation for every row, or a column of state"
       " abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown"
       " one gives a null).")


def _document(doc, parameters=(), call=""):
    return (
        (f"{doc}_is_valid", doc, "text", parameters, "bool",
         f"Whether each {doc.upper()} is valid, read leniently (symbols ignored), as quiva.{doc}_is_valid{call}." + (_UF if parameters else "")),
        (f"{doc}_is_valid_strict", doc, "text", parameters, "bool",
         f"Whether each {doc.upper()} is valid in one of its exact written forms: True where quiva.{doc}_is_valid_strict{call} returns None." + (_UF if parameters else "")),
        (f"{doc}_format", doc, "text", parameters, "text",
         f"Each {doc.upper()} in its formatted form, as quiva.{doc}_format{call}; null where that gives None." + (_UF if parameters else "")),
        (f"{doc}_remove_symbols", doc, "text", parameters, "text",
         f"Each {doc.upper()} with everything but its characters removed, as quiva.{doc}_remove_symbols{call}." + (_UF if parameters else "")),
    )


FUNCTIONS = (
    *_document("cpf"),
    *_document("cnpj"),
    *_document("cep"),
    ("cep_state", "cep", "text", (), "text",
     "The state abbreviation of each CEP, read leniently: the state of\n"
     "quiva.Cep.parse(quiva.cep_format(cep)); null where that has none."),
    *_document("rg", ("uf",), "(rg, uf)"),
    ("municipio_code", "municipio", "text", ("uf",), "code",
     "The IBGE code of each municipality name within its state (`uf`: one quiva.State or\n"
     "state abbreviation, or a column of state abbreviations); null when no name matches.\n\n"
     "Names match when their keys are equal: each character canonically decomposed with\n"
     "its accents and other combining marks dropped and given its simple lowercase form;\n"
     "every run of whitespace, hyphens and dashes, periods and apostrophe-like marks\n"
     "(' \u2019 \u2018 \u00b4 `) made one space, trimmed at both ends. So\n"
     "\"SANTA BARBARA D OESTE\" and \"Santa-B\u00e1rbara  d\u00b4Oeste\" both find Santa\n"
     "B\u00e1rbara d'Oeste/SP. Exact match of the keys: nothing is guessed."),
    ("municipio_name", "municipio", "code", (), "text",
     "The name of the municipality of each IBGE code (a column of integers); null where\n"
     "there is no such municipality."),
    ("municipio_state", "municipio", "code", (), "text",
     "The state abbreviation of the municipality of each IBGE code; null where there is\n"
     "no such municipality."),
    ("cpf_generate", "cpf", "count", (), "text",
     "A Column of n random valid CPFs (11 digits), drawn like quiva.cpf_generate."),
    ("cnpj_generate", "cnpj", "count", ("kind",), "text",
     "A Column of n random valid CNPJs of the given kind, drawn like quiva.cnpj_generate."),
    ("cep_generate", "cep", "count", (), "text",
     "A Column of n random valid CEPs (8 digits), drawn like quiva.cep_generate."),
)
