from django.db import models

from quiva_django.fields import (
    BoletoField, CEPField, CertidaoField, ChaveField, CNHField, CNPJField, CNSField, CPFField, PISField, PlacaField,
    IEField, ProcessoField, RENAVAMField, RGField, TelefoneField, TituloField, UFField,
)


class Customer(models.Model):
    name = models.CharField(max_length=100)
    cpf = CPFField(unique=True)
    cnpj = CNPJField(blank=True)
    cep = CEPField(blank=True)
    uf = models.CharField(max_length=2, blank=True)
    rg = RGField(uf_field="uf", blank=True)
    ie = IEField(uf_field="uf", blank=True)

    def __str__(self) -> str:
        return self.name


class Records(models.Model):
    """One field of every kind, so each one's migration is written and read back."""

    rg_sp = RGField(uf="SP", blank=True)
    ie_sp = IEField(uf="SP", blank=True)
    pis = PISField(blank=True)
    cnh = CNHField(blank=True)
    titulo = TituloField(blank=True)
    renavam = RENAVAMField(blank=True)
    cns = CNSField(blank=True)
    certidao = CertidaoField(blank=True)
    placa = PlacaField(blank=True)
    telefone = TelefoneField(blank=True)
    processo = ProcessoField(blank=True, null=True)
    chave = ChaveField(blank=True)
    boleto = BoletoField(blank=True)


class Contact(models.Model):
    """Documents checked on every ordinary path: a plain ModelForm, a plain
    ModelSerializer and full_clean()."""

    cpf = CPFField(blank=True)
    telefone = TelefoneField(blank=True)
    placa = PlacaField(blank=True)
    rg_sp = RGField(uf="SP", blank=True)
    uf = UFField(blank=True)
