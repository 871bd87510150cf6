from typing import Any

from django.http import HttpRequest, HttpResponse
from django.shortcuts import get_object_or_404, redirect, render
from rest_framework import generics, serializers

from quiva_django.serializers import CPFField, DocumentModelSerializer

from .forms import CustomerForm
from .models import Customer


def new_customer(request: HttpRequest) -> HttpResponse:
    form = CustomerForm(request.POST or None)
    if request.method == "POST" and form.is_valid():
        saved = form.save()
        return redirect("customer", pk=saved.pk)
    return render(request, "shop/customer_form.html", {"form": form})


def customer(request: HttpRequest, pk: int) -> HttpResponse:
    return render(request, "shop/customer.html", {"customer": get_object_or_404(Customer, pk=pk)})


class CustomerSerializer(DocumentModelSerializer):
    cpf_shown = CPFField(source="cpf", output="masked", read_only=True)

    class Meta:
        model = Customer
        fields = ["id", "name", "cpf", "cnpj", "cep", "uf", "rg", "ie", "cpf_shown"]


class CustomerList(generics.ListCreateAPIView):  # type: ignore[type-arg]
    queryset = Customer.objects.order_by("pk")
    serializer_class = CustomerSerializer
    authentication_classes: Any = []
    permission_classes: Any = []

    def perform_create(self, serializer: serializers.BaseSerializer) -> None:  # type: ignore[type-arg]
        serializer.save()
