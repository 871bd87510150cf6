"""Every user-facing message of quiva's companions, in English and in Brazilian
Portuguese: one table, so no text is written twice.

    from quiva_messages import translate
    translate("CPF check digits are invalid", "pt-BR")
    # 'Os dígitos verificadores do CPF são inválidos'

quiva's own `ValueError` texts are fixed English; the companions show them as they are,
or through `translate` in Portuguese. quiva_django's gettext catalogue
(quiva_django/locale/pt_BR/LC_MESSAGES/django.po and .mo) is written from this table by
tools/gen_messages.py, and quiva_pydantic reads it directly.
"""
from typing import Dict, Iterator, Literal, Mapping, NamedTuple, Optional, Tuple

__all__ = ["Lang", "LANGS", "Message", "MESSAGES", "lang_of", "key_of", "text", "translate"]

Lang = Literal["en", "pt-BR"]
LANGS: Tuple[Lang, ...] = ("en", "pt-BR")


class Message(NamedTuple):
    en: str
    pt_br: str


def _document(key: str, rows: Mapping[str, Tuple[str, str]]) -> Iterator[Tuple[str, Message]]:
    for reason, (en, pt_br) in rows.items():
        yield f"{key}.{reason}", Message(en, pt_br)


# The command line's own texts (its summaries' headings, its progress and its errors),
# keyed "cli.<what>": str.format templates whose fields the command fills in (a path, a
# column, a document's name). The values it quotes from a file stay as they were written.
_COMMAND_LINE: Mapping[str, Tuple[str, str]] = {
    # Summaries and progress.
    "rows": ("rows", "linhas"),
    "valid": ("valid", "válidos"),
    "invalid": ("invalid", "inválidos"),
    "null": ("null", "nulos"),
    "exempt": ("exempt", "isentos"),
    "masked": ("masked", "mascarados"),
    "matched": ("matched", "encontrados"),
    "unmatched": ("unmatched", "não encontrados"),
    "rate": ("rows/s", "linhas/s"),
    "checking": ("checking {document}", "verificando {document}"),
    "formatting": ("formatting {document}", "formatando {document}"),
    "matching": ("matching municipalities", "associando municípios"),
    "redacting": ("redacting identifiers", "ocultando identificadores"),
    "scanning": ("scanning {path}", "varrendo {path}"),
    "identifiers": ("identifiers", "identificadores"),
    "changed": ("rows changed", "linhas alteradas"),
    "scan_title": ("quiva scan: identifiers by column", "quiva scan: identificadores por coluna"),
    "file": ("file", "arquivo"),
    "column": ("column", "coluna"),
    "verdict": ("verdict", "veredito"),
    "examples": ("examples (masked)", "exemplos (mascarados)"),
    "scan_not_text": ("not read: a column of {type}, not text", "não lido: uma coluna de {type}, não de texto"),
    "unknown_found_document": ("unknown document '{value}' (accepted: cpf, cnpj, pis, cns, titulo, renavam, cnh, "
                               "telefone, placa, processo, cep, chave, boleto, certidao)",
                               "documento desconhecido '{value}' (aceitos: cpf, cnpj, pis, cns, titulo, renavam, cnh, "
                               "telefone, placa, processo, cep, chave, boleto, certidao)"),
    "protecting": ("protecting {column}", "protegendo {column}"),
    "key_file_unreadable": ("cannot read the key file '{path}': {reason}",
                            "não foi possível ler o arquivo de chave '{path}': {reason}"),
    "key_env_missing": ("the environment variable {name} is not set", "a variável de ambiente {name} não está definida"),
    "key_needed": ("give the key with --key-file PATH or --key-env NAME (never on the command line)",
                   "dê a chave com --key-file CAMINHO ou --key-env NOME (nunca na linha de comando)"),
    "key_not_read": ("the key must be 16, 24 or 32 bytes, raw or written in hexadecimal (32, 48 or 64 digits)",
                     "a chave deve ter 16, 24 ou 32 bytes, crus ou escritos em hexadecimal (32, 48 ou 64 dígitos)"),
    "protect_refused": ("row {row} of '{path}': {reason}", "linha {row} de '{path}': {reason}"),
    "no_files": ("{path}: no .csv, .parquet or .jsonl file in this directory",
                 "{path}: nenhum arquivo .csv, .parquet ou .jsonl neste diretório"),
    # How every error line reads.
    "error": ("{prog}: error: {message}", "{prog}: erro: {message}"),
    "missing_extra": ("the command line needs {modules}, which its extra installs: pip install \"quiva[cli]\" "
                      "(from a clone: pip install \".[cli]\")",
                      "a linha de comando precisa de {modules}, que o seu extra instala: pip install \"quiva[cli]\" "
                      "(de um clone: pip install \".[cli]\")"),
    "usage": ("{command}: error: {message} (see '{command} --help')",
              "{command}: erro: {message} (veja '{command} --help')"),
    "interrupted": ("{prog}: interrupted", "{prog}: interrompido"),
    "and": ("{first} and {last}", "{first} e {last}"),
    # What the command was given.
    "unknown_state": ("unknown state '{value}' (accepted: {accepted})",
                      "estado desconhecido '{value}' (aceitos: {accepted})"),
    "unknown_region": ("unknown fiscal region '{value}' (accepted: {accepted})",
                       "região fiscal desconhecida '{value}' (aceitas: {accepted})"),
    "unknown_encoding": ("unknown encoding '{value}' (e.g. utf-8, latin-1, cp1252, utf-8-sig)",
                         "codificação desconhecida '{value}' (p. ex. utf-8, latin-1, cp1252, utf-8-sig)"),
    "encoding_not_ascii": ("'{value}' does not write ASCII as ASCII: CSV files in it are not supported",
                           "'{value}' não escreve ASCII como ASCII: arquivos CSV nessa codificação não são aceitos"),
    "not_one_character": ("'{value}' is not one character (e.g. ',' ';' tab '|')",
                          "'{value}' não é um único caractere (p. ex. ',' ';' tab '|')"),
    "invalid_out_file": ("--invalid-out needs a file: standard output carries the summary",
                         "--invalid-out precisa de um arquivo: a saída padrão leva o resumo"),
    "column_needed": ("give the documents' column: --column NAME, or --columns A,B,... for a document split over "
                      "columns", "informe a coluna dos documentos: --column NOME, ou --columns A,B,... para um "
                      "documento dividido em colunas"),
    "valid_out_file": ("--valid-out needs a file: standard output carries the summary",
                       "--valid-out precisa de um arquivo: a saída padrão leva o resumo"),
    "reason_needs_invalid_out": ("--reason-column needs --invalid-out: the reasons are written beside the invalid rows",
                                 "--reason-column precisa de --invalid-out: os motivos são escritos ao lado das "
                                 "linhas inválidas"),
    "unmatched_out_file": ("--unmatched-out needs a file", "--unmatched-out precisa de um arquivo"),
    "option_only": ("{option} applies to {documents} only, not {document}",
                    "{option} vale apenas para {documents}, não para {document}"),
    "uf_only": ("--uf and --uf-column apply to {documents} only, not {document}",
                "--uf e --uf-column valem apenas para {documents}, não para {document}"),
    "uf_needed": ("{document} needs the issuing state: give either --uf UF or --uf-column NAME",
                  "{document} precisa do estado emissor: informe --uf UF ou --uf-column NAME"),
    "municipio_uf_needed": ("municipio needs each name's state: give either --uf UF or --uf-column NAME",
                            "municipio precisa do estado de cada nome: informe --uf UF ou --uf-column NAME"),
    "option_needed": ("{document} needs {option}: give {option} {value}",
                      "{document} precisa de {option}: informe {option} {value}"),
    "not_generated": ("{document} cannot be generated (generated: {documents})",
                      "{document} não pode ser gerado (gerados: {documents})"),
    "cannot_generate_model": ("cannot generate {document} of model {model}: {reason}",
                              "não é possível gerar {document} do modelo {model}: {reason}"),
    "cannot_generate": ("cannot generate {document} for {uf}: {reason}",
                        "não é possível gerar {document} para {uf}: {reason}"),
    # Reading.
    "no_such_file": ("no such file: '{path}'", "arquivo inexistente: '{path}'"),
    "a_directory": ("'{path}' is a directory, not a file", "'{path}' é um diretório, não um arquivo"),
    "read_denied": ("cannot read '{path}': permission denied", "não é possível ler '{path}': permissão negada"),
    "unreadable": ("cannot read '{path}' as {format}: {reason}", "não é possível ler '{path}' como {format}: {reason}"),
    "read_as_csv": ("note: reading '{path}' as CSV, as its name has none of {accepted} (--format says otherwise)",
                    "nota: lendo '{path}' como CSV, pois o nome não tem nenhuma de {accepted} (--format diz outra coisa)"),
    "unknown_format": ("cannot tell the format of '{path}' from its extension "
                       "(accepted: {accepted}; '-' for CSV on standard input/output)",
                       "não é possível saber o formato de '{path}' pela extensão "
                       "(aceitas: {accepted}; '-' para CSV na entrada ou saída padrão)"),
    "duplicate_column": ("'{path}' has more than one column named '{column}': column names must be unique",
                         "'{path}' tem mais de uma coluna chamada '{column}': os nomes das colunas devem ser únicos"),
    "no_column": ("no column '{column}' in '{path}' (columns: {columns})",
                  "não há coluna '{column}' em '{path}' (colunas: {columns})"),
    "no_columns": ("none", "nenhuma"),
    "not_text": ("column '{column}' of '{path}' holds {type}, not text "
                 "(accepted: string, large_string, string_view, or a category of them)",
                 "a coluna '{column}' de '{path}' contém {type}, não texto "
                 "(aceitos: string, large_string, string_view ou uma categoria deles)"),
    "binary_type": ("binary (bytes, not text)", "binary (bytes, não texto)"),
    "category_type": ("dictionary<{type}> (a category column)", "dictionary<{type}> (uma coluna de categorias)"),
    "empty_csv": ("'{path}' is empty: a CSV file needs at least one row",
                  "'{path}' está vazio: um arquivo CSV precisa de ao menos uma linha"),
    "bad_byte": ("'{path}' line {line}: byte 0x{byte} is not {encoding}",
                 "'{path}' linha {line}: o byte 0x{byte} não é {encoding}"),
    "bad_byte_hint": ("{message} (give the file's encoding, e.g. --encoding latin-1 or cp1252)",
                      "{message} (informe a codificação do arquivo, p. ex. --encoding latin-1 ou cp1252)"),
    "ragged_row": ("'{path}' line {line}: a row of {fields} fields where the first row has {expected}",
                   "'{path}' linha {line}: uma linha de {fields} campos, e a primeira linha tem {expected}"),
    "unclosed_quote": ("'{path}' line {line}: the quote {quote} opened here is never closed",
                       "'{path}' linha {line}: as aspas {quote} abertas aqui nunca se fecham"),
    "column_too_large": ("'{path}' line {line}: a column's text in one block of rows exceeds 2 GiB",
                         "'{path}' linha {line}: o texto de uma coluna em um bloco de linhas passa de 2 GiB"),
    "with_header": ("the first row was read as a header (--no-header reads it as data)",
                    "a primeira linha foi lida como cabeçalho (--no-header a lê como dados)"),
    "without_header": ("no header: the first row was read as data (--header reads it as a header)",
                       "sem cabeçalho: a primeira linha foi lida como dados (--header a lê como cabeçalho)"),
    "empty_jsonl": ("'{path}' is empty (or starts with a blank line): no JSON lines to read",
                    "'{path}' está vazio (ou começa com uma linha em branco): não há linhas JSON para ler"),
    "jsonl_not_object": ("'{path}': each JSON line must be an object, not {type}",
                         "'{path}': cada linha JSON deve ser um objeto, não {type}"),
    "column_taken": ("'{path}' already has a column '{column}': give the added column another name",
                     "'{path}' já tem uma coluna '{column}': dê outro nome à coluna acrescentada"),
    "code_column_taken": ("'{path}' already has a column '{column}': name the codes' column with --code-column",
                          "'{path}' já tem uma coluna '{column}': dê outro nome à coluna dos códigos com --code-column"),
    "invalid_row": ("row {row} of '{path}': '{value}' is not a valid {document}, and --invalid error stops at the "
                    "first (--invalid keep or --invalid null write it instead)",
                    "linha {row} de '{path}': '{value}' não é válido como {document}, e --invalid error para no "
                    "primeiro (--invalid keep ou --invalid null o escrevem)"),
    # Writing.
    "same_as_input": ("'{path}' is the same file as the input '{other}': write the result to another file",
                      "'{path}' é o mesmo arquivo que a entrada '{other}': escreva o resultado em outro arquivo"),
    "same_as_output": ("'{path}' is the same file as the output '{other}': write the result to another file",
                       "'{path}' é o mesmo arquivo que a saída '{other}': escreva o resultado em outro arquivo"),
    "cannot_write": ("cannot write '{path}': {reason}", "não é possível escrever '{path}': {reason}"),
    "write_directory": ("cannot write '{path}': it is a directory", "não é possível escrever '{path}': é um diretório"),
    "write_no_directory": ("cannot write '{path}': no such directory '{directory}'",
                           "não é possível escrever '{path}': diretório inexistente '{directory}'"),
    "write_not_utf8": ("cannot write '{path}' as JSON lines: a text value is not valid UTF-8",
                       "não é possível escrever '{path}' como JSON lines: um texto não é UTF-8 válido"),
    "write_no_byte": ("cannot write '{path}' in {encoding}: it has no byte for '{character}' "
                      "(give another --out-encoding, e.g. utf-8)",
                      "não é possível escrever '{path}' em {encoding}: não há byte para '{character}' "
                      "(informe outra --out-encoding, p. ex. utf-8)"),
}


# Keys are "<document>.<reason>"; the reasons are the same words across documents, so a
# caller that knows the failure can name it without its text. The English column holds
# quiva's texts exactly as its ValueErrors carry them.
MESSAGES: Mapping[str, Message] = dict([
    *_document("cpf", {
        "length": ("CPF must contain exactly 11 digits",
                   "O CPF deve conter exatamente 11 dígitos"),
        "format": ("CPF format must be ###.###.###-## or 11 digits",
                   "O CPF deve estar no formato ###.###.###-## ou ter 11 dígitos"),
        "characters": ("CPF contains invalid characters",
                       "O CPF contém caracteres inválidos"),
        "repeated": ("CPF with all equal digits is invalid",
                     "CPF com todos os dígitos iguais é inválido"),
        "check_digits": ("CPF check digits are invalid",
                         "Os dígitos verificadores do CPF são inválidos"),
    }),
    *_document("cnpj", {
        "length": ("CNPJ must contain exactly 14 characters",
                   "O CNPJ deve conter exatamente 14 caracteres"),
        "format": ("CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters",
                   "O CNPJ deve estar no formato XX.XXX.XXX/XXXX-DD ou ter 14 caracteres"),
        "characters": ("CNPJ contains invalid characters",
                       "O CNPJ contém caracteres inválidos"),
        "repeated": ("CNPJ with all equal characters is invalid",
                     "CNPJ com todos os caracteres iguais é inválido"),
        "check_digits": ("CNPJ check digits are invalid",
                         "Os dígitos verificadores do CNPJ são inválidos"),
    }),
    *_document("cep", {
        "length": ("CEP must contain exactly 8 digits",
                   "O CEP deve conter exatamente 8 dígitos"),
        "format": ("CEP format must be #####-### or 8 digits",
                   "O CEP deve estar no formato #####-### ou ter 8 dígitos"),
        "characters": ("CEP contains invalid characters",
                       "O CEP contém caracteres inválidos"),
    }),
    *_document("rg", {
        "length": ("RG length is outside the accepted range for this UF",
                   "O tamanho do RG está fora do intervalo aceito para esta UF"),
        "format": ("RG format does not match the canonical mask for this UF",
                   "O RG não segue a máscara padrão desta UF"),
        "characters": ("RG contains invalid characters",
                       "O RG contém caracteres inválidos"),
        "check_digit": ("RG check digit is invalid",
                        "O dígito verificador do RG é inválido"),
        "uf": ("RG needs the UF that issued it",
               "O RG precisa da UF que o emitiu"),
        "generation": ("RG generation is not supported for this UF (no verified algorithm)",
                       "A geração de RG não é suportada para esta UF (não há algoritmo verificado)"),
    }),
    *_document("pis", {
        "length": ("PIS must contain exactly 11 digits",
                   "O PIS deve conter exatamente 11 dígitos"),
        "format": ("PIS format must be ###.#####.##-# or 11 digits",
                   "O PIS deve estar no formato ###.#####.##-# ou ter 11 dígitos"),
        "characters": ("PIS contains invalid characters",
                       "O PIS contém caracteres inválidos"),
        "repeated": ("PIS with all equal digits is invalid",
                     "PIS com todos os dígitos iguais é inválido"),
        "check_digit": ("PIS check digit is invalid",
                        "O dígito verificador do PIS é inválido"),
    }),
    *_document("cnh", {
        "length": ("CNH must contain exactly 11 digits",
                   "A CNH deve conter exatamente 11 dígitos"),
        "characters": ("CNH contains invalid characters",
                       "A CNH contém caracteres inválidos"),
        "format": ("CNH format must be its 11 digits without separators",
                   "A CNH deve ser escrita com os seus 11 dígitos, sem separadores"),
        "repeated": ("CNH with all equal digits is invalid",
                     "CNH com todos os dígitos iguais é inválida"),
        "check_digits": ("CNH check digits are invalid",
                         "Os dígitos verificadores da CNH são inválidos"),
    }),
    *_document("titulo", {
        "length": ("Título de eleitor must contain exactly 12 digits",
                   "O título de eleitor deve conter exatamente 12 dígitos"),
        "format": ("Título de eleitor format must be #### #### #### or 12 digits",
                   "O título de eleitor deve estar no formato #### #### #### ou ter 12 dígitos"),
        "characters": ("Título de eleitor contains invalid characters",
                       "O título de eleitor contém caracteres inválidos"),
        "uf_code": ("Título de eleitor UF code must be 01 to 28",
                    "O código de UF do título de eleitor deve ser de 01 a 28"),
        "check_digits": ("Título de eleitor check digits are invalid",
                         "Os dígitos verificadores do título de eleitor são inválidos"),
    }),
    *_document("renavam", {
        "length": ("RENAVAM must contain exactly 11 digits, or 9 for a code issued before 2013",
                   "O RENAVAM deve conter exatamente 11 dígitos, ou 9 para um código emitido antes de 2013"),
        "characters": ("RENAVAM contains invalid characters",
                       "O RENAVAM contém caracteres inválidos"),
        "repeated": ("RENAVAM with all equal digits is invalid",
                     "RENAVAM com todos os dígitos iguais é inválido"),
        "check_digit": ("RENAVAM check digit is invalid",
                        "O dígito verificador do RENAVAM é inválido"),
    }),
    *_document("cns", {
        "length": ("CNS must contain exactly 15 digits",
                   "O CNS deve conter exatamente 15 dígitos"),
        "format": ("CNS format must be ### #### #### #### or 15 digits",
                   "O CNS deve estar no formato ### #### #### #### ou ter 15 dígitos"),
        "characters": ("CNS contains invalid characters",
                       "O CNS contém caracteres inválidos"),
        "first_digit": ("CNS must begin with 1, 2, 7, 8 or 9",
                        "O CNS deve começar com 1, 2, 7, 8 ou 9"),
        "check_digits": ("CNS check digits are invalid",
                         "Os dígitos verificadores do CNS são inválidos"),
    }),
    *_document("certidao", {
        "length": ("Certidão must contain exactly 32 digits",
                   "A certidão deve conter exatamente 32 dígitos"),
        "format": ("Certidão format must be ###### ## ## #### # ##### ### ####### ## or 32 digits",
                   "A certidão deve estar no formato ###### ## ## #### # ##### ### ####### ## ou ter 32 dígitos"),
        "characters": ("Certidão contains invalid characters",
                       "A certidão contém caracteres inválidos"),
        "repeated": ("Certidão with all equal digits is invalid",
                     "Certidão com todos os dígitos iguais é inválida"),
        "acervo": ("Certidão acervo must be 01 to 99",
                   "O acervo da certidão deve ser de 01 a 99"),
        "servico": ("Certidão serviço must be 55 (civil registry of natural persons)",
                    "O serviço da certidão deve ser 55 (registro civil das pessoas naturais)"),
        "tipo_livro": ("Certidão tipo do livro must be 1 to 9",
                       "O tipo do livro da certidão deve ser de 1 a 9"),
        "check_digits": ("Certidão check digits are invalid",
                         "Os dígitos verificadores da certidão são inválidos"),
    }),
    *_document("placa", {
        "length": ("Placa must contain exactly 7 characters",
                   "A placa deve conter exatamente 7 caracteres"),
        "format": ("Placa format must be AAA9999, AAA-9999, AAA9A99 or AAA-9A99",
                   "A placa deve estar no formato AAA9999, AAA-9999, AAA9A99 ou AAA-9A99"),
        "characters": ("Placa contains invalid characters",
                       "A placa contém caracteres inválidos"),
    }),
    *_document("telefone", {
        "length": ("Telefone must contain 10 or 11 digits with the DDD, or be a non-geographic number",
                   "O telefone deve conter 10 ou 11 dígitos com o DDD, ou ser um número não geográfico"),
        "format": ("Telefone format must be (##) #####-####, (##) ####-####, 0#00 ### ####, ####-####, "
                   "+55 and 10 or 11 digits, or the digits alone",
                   "O telefone deve estar no formato (##) #####-####, (##) ####-####, 0#00 ### ####, "
                   "####-####, +55 e 10 ou 11 dígitos, ou ter apenas os dígitos"),
        "characters": ("Telefone contains invalid characters",
                       "O telefone contém caracteres inválidos"),
        "ddd": ("Telefone DDD is not in use",
                "O DDD do telefone não está em uso"),
        "number": ("Telefone number must be 9 digits starting with 9 or 8 digits starting with 2 to 5",
                   "O número do telefone deve ter 9 dígitos começando com 9 ou 8 dígitos começando com 2 a 5"),
        "code": ("Telefone non-geographic code is not in use",
                 "O código não geográfico do telefone não está em uso"),
    }),
    *_document("processo", {
        "length": ("Processo must contain exactly 20 digits",
                   "O processo deve conter exatamente 20 dígitos"),
        "format": ("Processo format must be #######-##.####.#.##.#### or 20 digits",
                   "O processo deve estar no formato #######-##.####.#.##.#### ou ter 20 dígitos"),
        "characters": ("Processo contains invalid characters",
                       "O processo contém caracteres inválidos"),
        "segment": ("Processo segment (J) must be 1 to 9",
                    "O segmento (J) do processo deve ser de 1 a 9"),
        "court_stf": ("Processo court (TR) of the STF (J 1) must be 00",
                      "O tribunal (TR) do processo do STF (J 1) deve ser 00"),
        "court_cnj": ("Processo court (TR) of the CNJ (J 2) must be 00",
                      "O tribunal (TR) do processo do CNJ (J 2) deve ser 00"),
        "court_stj": ("Processo court (TR) of the STJ (J 3) must be 00",
                      "O tribunal (TR) do processo do STJ (J 3) deve ser 00"),
        "court_federal": ("Processo court (TR) of the federal justice (J 4) must be 01 to 06 or 90",
                          "O tribunal (TR) do processo da Justiça Federal (J 4) deve ser de 01 a 06 ou 90"),
        "court_labour": ("Processo court (TR) of the labour justice (J 5) must be 00, 01 to 24 or 90",
                         "O tribunal (TR) do processo da Justiça do Trabalho (J 5) deve ser 00, de 01 a 24 ou 90"),
        "court_electoral": ("Processo court (TR) of the electoral justice (J 6) must be 00 or 01 to 27",
                            "O tribunal (TR) do processo da Justiça Eleitoral (J 6) deve ser 00 ou de 01 a 27"),
        "court_military": ("Processo court (TR) of the federal military justice (J 7) must be 00 or 01 to 12",
                           "O tribunal (TR) do processo da Justiça Militar da União (J 7) deve ser 00 ou de 01 a 12"),
        "court_state": ("Processo court (TR) of the state justice (J 8) must be 01 to 27",
                        "O tribunal (TR) do processo da Justiça Estadual (J 8) deve ser de 01 a 27"),
        "court_state_military": ("Processo court (TR) of the state military justice (J 9) must be 13, 21 or 26",
                                 "O tribunal (TR) do processo da Justiça Militar Estadual (J 9) deve ser 13, 21 ou 26"),
        "origin": ("Processo origin (OOOO) of a superior court or council (TR 00 or 90) must be 0000",
                   "A origem (OOOO) do processo de tribunal superior ou conselho (TR 00 ou 90) deve ser 0000"),
        "check_digits": ("Processo check digits are invalid",
                         "Os dígitos verificadores do processo são inválidos"),
    }),
    *_document("chave", {
        "length": ("Chave de acesso must contain exactly 44 characters",
                   "A chave de acesso deve conter exatamente 44 caracteres"),
        "characters": ("Chave de acesso contains invalid characters",
                       "A chave de acesso contém caracteres inválidos"),
        "format": ("Chave de acesso format must be eleven groups of 4 separated by spaces, or 44 characters",
                   "A chave de acesso deve estar em onze grupos de 4 separados por espaços, ou ter 44 caracteres"),
        "uf": ("Chave de acesso UF code is not an IBGE state code",
               "O código da UF da chave de acesso não é um código de estado do IBGE"),
        "month": ("Chave de acesso month must be 01 to 12",
                  "O mês da chave de acesso deve ser de 01 a 12"),
        "emitter": ("Chave de acesso emitter is not a valid CNPJ or CPF",
                    "O emitente da chave de acesso não é um CNPJ ou CPF válido"),
        "model": ("Chave de acesso model is not a known document model",
                  "O modelo da chave de acesso não é um modelo de documento conhecido"),
        "number": ("Chave de acesso number must be 000000001 to 999999999",
                   "O número da chave de acesso deve ser de 000000001 a 999999999"),
        "emission_type": ("Chave de acesso emission type (tpEmis) is not one its model uses",
                          "O tipo de emissão (tpEmis) da chave de acesso não é um dos que o seu modelo usa"),
        "check_digits": ("Chave de acesso check digit is invalid",
                         "O dígito verificador da chave de acesso é inválido"),
    }),
    *_document("boleto", {
        "length": ("Boleto must contain 44 digits (barcode) or 47 or 48 digits (linha digitável)",
                   "O boleto deve conter 44 dígitos (código de barras) ou 47 ou 48 dígitos (linha digitável)"),
        "characters": ("Boleto contains invalid characters",
                       "O boleto contém caracteres inválidos"),
        "format": ("Boleto format must be a barcode, a linha digitável, or the linha's written form",
                   "O boleto deve ser um código de barras, uma linha digitável ou a linha na forma escrita"),
        "currency": ("Boleto currency digit (código da moeda) must be 9 (real) or 0 (another currency)",
                     "O código da moeda do boleto deve ser 9 (real) ou 0 (outra moeda)"),
        "segment": ("Boleto segment must be 1 to 7 or 9",
                    "O segmento do boleto deve ser de 1 a 7 ou 9"),
        "value_identifier": ("Boleto value identifier must be 6 to 9",
                             "O identificador de valor do boleto deve ser de 6 a 9"),
        "field_check_digits": ("Boleto linha digitável field check digit is invalid",
                               "O dígito verificador de um campo da linha digitável do boleto é inválido"),
        "check_digits": ("Boleto check digit is invalid",
                         "O dígito verificador do boleto é inválido"),
    }),
    *_document("ie", {
        "length": ("IE length is not accepted for this UF",
                   "O tamanho da inscrição estadual não é aceito para esta UF"),
        "format": ("IE format does not match a mask of this UF",
                   "A inscrição estadual não segue uma máscara desta UF"),
        "characters": ("IE contains invalid characters",
                       "A inscrição estadual contém caracteres inválidos"),
        "prefix": ("IE prefix is not one this UF issues",
                   "O prefixo da inscrição estadual não é um que esta UF emite"),
        "check_digits": ("IE check digits are invalid",
                         "Os dígitos verificadores da inscrição estadual são inválidos"),
        "uf": ("IE needs the UF that issued it",
               "A inscrição estadual precisa da UF que a emitiu"),
        "exempt": ("IE is ISENTO (exempt)",
                   "A inscrição estadual é ISENTO (contribuinte isento)"),
    }),
    *_document("brcode", {
        "structure": ("BR Code is not a sequence of ID, length and value elements",
                      "O BR Code não é uma sequência de elementos de ID, tamanho e valor"),
        "crc": ("BR Code CRC does not match its payload",
                "O CRC do BR Code não confere com o seu conteúdo"),
        "missing": ("BR Code lacks a mandatory field",
                    "Falta um campo obrigatório no BR Code"),
        "field": ("BR Code field has an invalid value",
                  "Um campo do BR Code tem um valor inválido"),
        "key": ("BR Code key is not a valid PIX key",
                "A chave do BR Code não é uma chave PIX válida"),
        "amount": ("BR Code amount must be digits with at most two decimals",
                   "O valor do BR Code deve ser formado por dígitos com no máximo duas casas decimais"),
        "amount_length": ("BR Code amount is too long for the field's 13 characters",
                          "O valor do BR Code é longo demais para os 13 caracteres do campo"),
        "name": ("BR Code merchant name must have 1 to 25 characters, with no control or format characters",
                 "O nome do recebedor do BR Code deve ter de 1 a 25 caracteres, sem caracteres de controle ou de "
                 "formatação"),
        "city": ("BR Code merchant city must have 1 to 15 characters, with no control or format characters",
                 "A cidade do recebedor do BR Code deve ter de 1 a 15 caracteres, sem caracteres de controle ou de "
                 "formatação"),
        "txid": ("BR Code txid must be 1 to 25 letters and digits, or ***",
                 "O txid do BR Code deve ter de 1 a 25 letras e dígitos, ou ***"),
        "key_and_url": ("BR Code carries both a key and a URL: a static code has a key, a dynamic one a URL",
                        "O BR Code traz uma chave e uma URL: o código estático tem a chave, o dinâmico a URL"),
    }),
    *_document("pix_key", {
        "invalid": ("PIX key is not a CPF, a CNPJ, an e-mail, a telephone (+55) or a random key",
                    "A chave PIX não é um CPF, um CNPJ, um e-mail, um telefone (+55) nem uma chave aleatória"),
        "kind": ("PIX key is not of a kind accepted here",
                 "A chave PIX não é de um tipo aceito aqui"),
    }),
    *_document("cli", _COMMAND_LINE),
])

_KEY_OF_TEXT: Dict[str, str] = {message.en: key for key, message in MESSAGES.items()}


def lang_of(lang: str) -> Lang:
    """The table's name for a language tag: "pt-BR", "pt_BR", "pt-br" and "pt" (and a
    locale such as "pt_BR.UTF-8") are Brazilian Portuguese; "en" and "C" are English."""
    tag = lang.split(".", 1)[0].replace("_", "-").lower()
    if tag in ("pt", "pt-br"):
        return "pt-BR"
    if tag in ("en", "c", "posix") or tag.startswith("en-"):
        return "en"
    raise ValueError(f"lang must be 'en' or 'pt-BR', not {lang!r}")


def key_of(english: str) -> Optional[str]:
    """The key of one of the table's English texts, None for a text it does not hold."""
    return _KEY_OF_TEXT.get(english)


def text(key: str, lang: str = "en") -> str:
    """The message of `key` in `lang`; KeyError for a key the table does not hold."""
    message = MESSAGES[key]
    return message.pt_br if lang_of(lang) == "pt-BR" else message.en


def translate(english: str, lang: str) -> str:
    """An English text of the table (quiva's ValueError texts among them) in `lang`; a
    text the table does not hold comes back unchanged."""
    if lang_of(lang) == "en":
        return english
    key = _KEY_OF_TEXT.get(english)
    return english if key is None else MESSAGES[key].pt_br
