import quiva_django.fields
from django.db import migrations, models


class Migration(migrations.Migration):

    dependencies = [
        ('shop', '0001_initial'),
    ]

    operations = [
        migrations.CreateModel(
            name='Contact',
            fields=[
                ('id', models.BigAutoField(auto_created=True, primary_key=True, serialize=False, verbose_name='ID')),
                ('cpf', quiva_django.fields.CPFField(blank=True)),
                ('telefone', quiva_django.fields.TelefoneField(blank=True)),
                ('placa', quiva_django.fields.PlacaField(blank=True)),
                ('rg_sp', quiva_django.fields.RGField(blank=True, uf='SP')),
            ],
        ),
    ]
