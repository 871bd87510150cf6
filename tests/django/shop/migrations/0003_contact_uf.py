import quiva_django.fields
from django.db import migrations


class Migration(migrations.Migration):

    dependencies = [
        ('shop', '0002_contact'),
    ]

    operations = [
        migrations.AddField(
            model_name='contact',
            name='uf',
            field=quiva_django.fields.UFField(blank=True),
        ),
    ]
