from django import forms

from quiva_django import forms as documents

from .models import Customer


class CustomerForm(forms.ModelForm):
    class Meta:
        model = Customer
        fields = ["name", "cpf", "cnpj", "cep", "uf", "rg", "ie"]


class EveryDocumentForm(forms.Form):
    cpf = documents.CPFField()
    cnpj = documents.CNPJField()
    cep = documents.CEPField()
    rg = documents.RGField(uf="SP")
    ie = documents.IEField(uf="SP")
    pis = documents.PISField()
    cnh = documents.CNHField()
    titulo = documents.TituloField()
    renavam = documents.RENAVAMField()
    cns = documents.CNSField()
    certidao = documents.CertidaoField()
    placa = documents.PlacaField()
    telefone = documents.TelefoneField()
    processo = documents.ProcessoField()
    chave = documents.ChaveField()
    boleto = documents.BoletoField()
