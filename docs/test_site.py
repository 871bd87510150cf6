"""The built site in a real browser: Debian's chromium, driven by Playwright, over HTTP (the
search index is fetched, which file:// pages may not do). The site is what `mkdocs build
--strict` wrote into _build/site; the docs phase builds it first."""
from __future__ import annotations

import functools
import http.server
import pathlib
import shutil
import threading

import pytest

SITE = pathlib.Path(__file__).resolve().parent.parent / "_build" / "site"
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


@pytest.fixture(scope="module")
def site():
    if not (SITE / "index.html").exists():
        pytest.fail(f"no site in {SITE}: run `mkdocs build --strict` first")
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(SITE))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    yield f"http://127.0.0.1:{server.server_address[1]}"
    server.shutdown()


@pytest.fixture(scope="module")
def browser():
    if CHROMIUM is None:
        pytest.fail("chromium is not installed (Debian's `chromium` package; tools/run-tests --setup installs it)")
    from playwright.sync_api import sync_playwright

    with sync_playwright() as playwright:
        launched = playwright.chromium.launch(executable_path=CHROMIUM, args=["--no-sandbox"])
        yield launched
        launched.close()


def pages() -> list[str]:
    return sorted(str(path.relative_to(SITE).parent) for path in SITE.rglob("index.html")
                  if "assets" not in path.parts and "search" not in path.parts)


def test_every_page_loads_without_console_errors(site, browser):
    page = browser.new_page()
    errors: list[str] = []
    page.on("console", lambda message: errors.append(f"{page.url}: {message.text}")
            if message.type == "error" else None)
    page.on("pageerror", lambda error: errors.append(f"{page.url}: {error}"))
    visited = pages()
    assert len(visited) > 30  # the guides in two languages and a page per document
    for path in visited:
        response = page.goto(f"{site}/{'' if path == '.' else path + '/'}", wait_until="load")
        assert response is not None and response.ok, path
    assert errors == []


# A newcomer's tasks, each one search away: the words they would type, and the page the
# first result must open.
@pytest.mark.parametrize("query, page", [
    ("install", "getting-started/"),
    ("validate a column", "data/"),
    ("Receita", "data/"),
    ("DuckDB", "data/"),
    ("Django model", "web/"),
    ("FastAPI 422", "web/"),
    ("boleto", "documents/"),
    ("BR Code", "documents/"),
    ("IE SP", "documents/"),
    ("generate test data", "getting-started/"),
])
def test_search_finds(site, browser, query, page):
    tab = browser.new_page()
    tab.goto(site + "/", wait_until="load")
    tab.keyboard.press("s")  # Material's key for the search box
    tab.locator("input.md-search__input").fill(query)
    first = tab.locator(".md-search-result__item a").first
    first.wait_for(timeout=15_000)
    assert page in first.get_attribute("href")


def test_search_of_nonsense_finds_nothing(site, browser):
    # The search test above can fail: a word on no page gives no result.
    tab = browser.new_page()
    tab.goto(site + "/", wait_until="load")
    tab.keyboard.press("s")
    tab.locator("input.md-search__input").fill("zzqxjv")
    tab.locator(".md-search-result__meta").filter(has_text="No matching").wait_for(timeout=15_000)
    assert tab.locator(".md-search-result__item").count() == 0
