"""The command line's own texts in the user's language: Brazilian Portuguese when the
locale says pt_BR, English otherwise. The texts are the message table's (quiva_messages),
so none is written twice; click's own usage texts stay English.
"""

import os
from typing import Any

from quiva_messages import Lang, text

# Where a POSIX program looks for the language of its messages, first to last: LC_ALL
# overrides everything, LC_MESSAGES overrides LANG.
LOCALE_VARIABLES = ("LC_ALL", "LC_MESSAGES", "LANG")


def language() -> Lang:
    """The language of the messages, from the environment of the moment: "pt-BR" for a
    locale such as pt_BR.UTF-8, pt_BR or pt-BR; "en" for any other, or none."""
    for name in LOCALE_VARIABLES:
        locale = os.environ.get(name)
        if locale:  # an empty variable is as good as unset
            tag = locale.split(".", 1)[0].split("@", 1)[0].replace("-", "_").lower()
            return "pt-BR" if tag == "pt_br" else "en"
    return "en"


def say(what: str, **fields: Any) -> str:
    """The command line's text `what` (a key of the table, without its "cli."), in the
    user's language, with its fields filled in."""
    return text(f"cli.{what}", language()).format(**fields)


def listed(names: Any) -> str:
    """Names in words: "cpf", "cep and rg", "cep, rg and ie" (in Portuguese, with "e")."""
    names = list(names)
    if len(names) == 1:
        return names[0]
    return say("and", first=", ".join(names[:-1]), last=names[-1])
