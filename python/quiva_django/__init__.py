"""Django model, form and REST framework fields for Brazilian documents, checked by
quiva's own rules.

    from django.db import models
    from quiva_django.fields import CPFField, CNPJField, IEField, RGField

    class Customer(models.Model):
        cpf = CPFField(unique=True)        # stored as 11 digits, any typed form taken
        cnpj = CNPJField(blank=True)
        uf = models.CharField(max_length=2)
        rg = RGField(uf_field="uf")        # each row under its own state's rules
        ie = IEField(uf="SP")              # every row under one state's

Put "quiva_django" in INSTALLED_APPS for the template filters (`{% load quiva %}`,
`{{ customer.cpf|cpf }}`) and for quiva's messages in Brazilian Portuguese (the
`pt-br` language). quiva_django.admin.DocumentAdminMixin gives the admin masked
columns and search by any typed form; quiva_django.serializers holds the REST framework
fields (the `quiva[drf]` extra).
"""
