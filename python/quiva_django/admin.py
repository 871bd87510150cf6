"""The admin: document columns shown formatted, or masked when the setting
QUIVA_ADMIN_MASKED is True, and a search that finds a document typed in any form.

    @admin.register(Customer)
    class CustomerAdmin(DocumentAdminMixin, admin.ModelAdmin):
        list_display = ["name", "cpf"]
        search_fields = ["name", "cpf"]
"""
from typing import Any, Callable, List, Sequence, Tuple

from django.conf import settings
from django.contrib import admin
from django.core.exceptions import FieldDoesNotExist
from django.db.models import Q, QuerySet
from django.http import HttpRequest
from django.utils.text import smart_split, unescape_string_literal

from .fields import DocumentField


def _column(field: DocumentField) -> Callable[[Any], Any]:
    @admin.display(description=field.verbose_name, ordering=field.name)
    def column(obj: Any) -> Any:
        masked = bool(getattr(settings, "QUIVA_ADMIN_MASKED", False))
        return field.display(getattr(obj, field.attname), masked=masked, model_instance=obj)

    return column


class DocumentAdminMixin:
    model: Any

    def _document_field(self, name: Any) -> Any:
        if not isinstance(name, str) or "__" in name:
            return None
        try:
            field = self.model._meta.get_field(name.lstrip("^=@"))
        except FieldDoesNotExist:
            return None
        return field if isinstance(field, DocumentField) else None

    def get_list_display(self, request: HttpRequest) -> Sequence[Any]:
        shown = super().get_list_display(request)  # type: ignore[misc]
        columns: List[Any] = []
        for name in shown:
            field = self._document_field(name)
            columns.append(name if field is None else _column(field))
        return columns

    def get_search_results(self, request: HttpRequest, queryset: QuerySet[Any],
                           search_term: str) -> Tuple[QuerySet[Any], bool]:
        found, may_have_duplicates = super().get_search_results(  # type: ignore[misc]
            request, queryset, search_term)
        documents = [field for field in map(self._document_field, self.get_search_fields(request))  # type: ignore[attr-defined]
                     if field is not None]
        if not documents:
            return found, may_have_duplicates
        # Word by word, as Django's own search: each word must be found in some field, a
        # document's in any typed form, so "Ana 529.982" finds Ana's row by her CPF.
        words = []
        for bit in smart_split(search_term):
            if bit.startswith(('"', "'")) and bit[0] == bit[-1]:
                bit = unescape_string_literal(bit)
            words.append(bit)
        matching = queryset
        extended = False
        for word in words:
            wanted = Q()
            for field in documents:
                text = field.search_text(word)
                if text and text != word.strip():
                    wanted |= Q(**{f"{field.name}__contains": text})
            by_django, duplicates = super().get_search_results(  # type: ignore[misc]
                request, queryset, word)
            may_have_duplicates |= duplicates
            if wanted:
                extended = True
                by_django = by_django | queryset.filter(wanted)
            matching = matching.filter(pk__in=by_django.values("pk"))
        if extended:
            found = found | matching
        return found, may_have_duplicates
