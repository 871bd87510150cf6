"""The project's own commands, each in a process of its own, as a deployment runs them.

What they check (the migrations the fields write, the catalogue) belongs to the Django
release, not the Python: tools/run-django runs them under one Python per release line
and sets QUIVA_DJANGO_COMMANDS_RUN=1 for the others."""
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))

pytestmark = pytest.mark.skipif(os.environ.get("QUIVA_DJANGO_COMMANDS_RUN") == "1",
                                reason="run under this Django release line's first Python")


def manage(*args):
    return subprocess.run([sys.executable, "manage.py", *args], cwd=HERE, capture_output=True,
                          text=True, env=dict(os.environ))


def test_makemigrations_finds_nothing_to_write():
    done = manage("makemigrations", "--check", "--dry-run")
    assert done.returncode == 0, done.stdout + done.stderr
    assert "No changes detected" in done.stdout


@pytest.mark.skipif(os.environ.get("QUIVA_DJANGO_DB") == "postgresql",
                    reason="on PostgreSQL the test database is made by migrate itself")
def test_migrate_on_a_new_database(tmp_path):
    done = subprocess.run([sys.executable, "manage.py", "migrate", "--no-input"], cwd=HERE,
                          capture_output=True, text=True,
                          env=dict(os.environ, QUIVA_DJANGO_SQLITE=str(tmp_path / "new.sqlite3")))
    assert done.returncode == 0, done.stdout + done.stderr
    assert "Applying shop.0001_initial... OK" in done.stdout


def test_the_catalogue_is_written_from_the_table():
    tool = os.path.join(HERE, "..", "..", "tools", "gen_messages.py")
    done = subprocess.run([sys.executable, tool, "--check"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
