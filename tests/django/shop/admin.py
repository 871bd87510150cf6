from django.contrib import admin

from quiva_django.admin import DocumentAdminMixin

from .models import Customer


@admin.register(Customer)
class CustomerAdmin(DocumentAdminMixin, admin.ModelAdmin):  # type: ignore[type-arg]
    list_display = ["name", "cpf", "cnpj", "ie"]
    search_fields = ["name", "cpf", "cnpj", "ie"]
