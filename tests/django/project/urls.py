from django.contrib import admin
from django.urls import path

from shop import views

urlpatterns = [
    path("admin/", admin.site.urls),
    path("customers/new/", views.new_customer, name="new-customer"),
    path("customers/<int:pk>/", views.customer, name="customer"),
    path("api/customers/", views.CustomerList.as_view(), name="api-customers"),
]
