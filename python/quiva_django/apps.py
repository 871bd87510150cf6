from django.apps import AppConfig


class QuivaConfig(AppConfig):
    """Put "quiva_django" in INSTALLED_APPS for the template filters ({% load quiva %})
    and the Portuguese catalogue of quiva's messages."""

    name = "quiva_django"
    verbose_name = "quiva"
