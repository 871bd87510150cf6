from django.apps import AppConfig


class QuivaConfig(AppConfig):
    """Put "quiva_django" in INSTALLED_APPS for the template filters ({% load quiva %}),
    the Portuguese catalogue of quiva's messages and, with the REST framework installed,
    quiva's serializer fields in every ModelSerializer."""

    name = "quiva_django"
    verbose_name = "quiva"

    def ready(self) -> None:
        # Every ModelSerializer, not only DocumentModelSerializer, then checks quiva's
        # model fields: a plain one is what most projects write.
        try:
            import rest_framework  # noqa: F401
        except ImportError:
            return
        from .serializers import extend_model_serializer
        extend_model_serializer()
