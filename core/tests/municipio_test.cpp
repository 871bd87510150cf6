#include "quiva/municipio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../src/municipio/municipios_data.hpp"

namespace quiva {
namespace {

struct Named {
  std::string_view name;
  std::uint32_t code;
};

std::vector<Named> named(const std::vector<const Municipio*>& records) {
  std::vector<Named> out;
  for (const Municipio* m : records) out.push_back({m->name, m->ibge_code});
  return out;
}

bool operator==(const Named& a, const Named& b) { return a.name == b.name && a.code == b.code; }

std::ostream& operator<<(std::ostream& out, const Named& n) { return out << n.name << " (" << n.code << ")"; }

TEST(Municipio, TableInvariants) {
  struct Row {
    State state;
    std::size_t count;
    Named first;
    Named last;
    Named capital;
  };
  const Row rows[] = {
      {State::AC, 22, {"Acrelândia", 1200013}, {"Xapuri", 1200708}, {"Rio Branco", 1200401}},
      {State::AL, 102, {"Anadia", 2700201}, {"Água Branca", 2700102}, {"Maceió", 2704302}},
      {State::AM, 62, {"Alvarães", 1300029}, {"Urucurituba", 1304401}, {"Manaus", 1302603}},
      {State::AP, 16, {"Amapá", 1600105}, {"Vitória do Jari", 1600808}, {"Macapá", 1600303}},
      {State::BA, 417, {"Abaré", 2900207}, {"Érico Cardoso", 2900504}, {"Salvador", 2927408}},
      {State::CE, 184, {"Abaiara", 2300101}, {"Várzea Alegre", 2314003}, {"Fortaleza", 2304400}},
      {State::DF, 1, {"Brasília", 5300108}, {"Brasília", 5300108}, {"Brasília", 5300108}},
      {State::ES, 78, {"Afonso Cláudio", 3200102}, {"Águia Branca", 3200136}, {"Vitória", 3205309}},
      {State::GO, 246, {"Abadia de Goiás", 5200050}, {"Águas Lindas de Goiás", 5200258}, {"Goiânia", 5208707}},
      {State::MA, 217, {"Afonso Cunha", 2100105}, {"Água Doce do Maranhão", 2100154}, {"São Luís", 2111300}},
      {State::MG, 853, {"Abadia dos Dourados", 3100104}, {"Águas Vermelhas", 3101003}, {"Belo Horizonte", 3106200}},
      {State::MS, 79, {"Alcinópolis", 5000252}, {"Água Clara", 5000203}, {"Campo Grande", 5002704}},
      {State::MT, 142, {"Acorizal", 5100102}, {"Água Boa", 5100201}, {"Cuiabá", 5103403}},
      {State::PA, 144, {"Abaetetuba", 1500107}, {"Óbidos", 1505106}, {"Belém", 1501402}},
      {State::PB, 223, {"Aguiar", 2500205}, {"Água Branca", 2500106}, {"João Pessoa", 2507507}},
      {State::PE, 185, {"Abreu e Lima", 2600054}, {"Águas Belas", 2600500}, {"Recife", 2611606}},
      {State::PI, 224, {"Acauã", 2200053}, {"Água Branca", 2200202}, {"Teresina", 2211001}},
      {State::PR, 399, {"Abatiá", 4100103}, {"Ângulo", 4101150}, {"Curitiba", 4106902}},
      {State::RJ, 92, {"Angra dos Reis", 3300100}, {"Volta Redonda", 3306305}, {"Rio de Janeiro", 3304557}},
      {State::RN, 167, {"Acari", 2400109}, {"Água Nova", 2400406}, {"Natal", 2408102}},
      {State::RO, 52, {"Alta Floresta D'Oeste", 1100015}, {"Vilhena", 1100304}, {"Porto Velho", 1100205}},
      {State::RR, 15, {"Alto Alegre", 1400050}, {"Uiramutã", 1400704}, {"Boa Vista", 1400100}},
      {State::RS, 497, {"Aceguá", 4300034}, {"Áurea", 4301552}, {"Porto Alegre", 4314902}},
      {State::SC, 295, {"Abdon Batista", 4200051}, {"Águas de Chapecó", 4200507}, {"Florianópolis", 4205407}},
      {State::SE, 75, {"Amparo do São Francisco", 2800100}, {"Umbaúba", 2807600}, {"Aracaju", 2800308}},
      {State::SP, 645, {"Adamantina", 3500105}, {"Óleo", 3533809}, {"São Paulo", 3550308}},
      {State::TO, 139, {"Abreulândia", 1700251}, {"Xambioá", 1722107}, {"Palmas", 1721000}},
  };
  ASSERT_EQ(std::size(rows), State::COUNT);

  const std::span<const Municipio> table = municipios();
  ASSERT_EQ(table.size(), 5571u);
  ASSERT_EQ(capital_codes().size(), std::size_t{State::COUNT});
  std::size_t total = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state.abbreviation());
    const std::span<const Municipio> group = Municipio::by_state(row.state);
    ASSERT_EQ(group.size(), row.count);
    EXPECT_EQ(group.data(), table.data() + total) << "groups follow State index order";
    EXPECT_EQ((Named{group.front().name, group.front().ibge_code}), row.first);
    EXPECT_EQ((Named{group.back().name, group.back().ibge_code}), row.last);
    for (const Municipio& m : group) EXPECT_EQ(m.state, row.state) << m.name;

    EXPECT_EQ(capital_codes()[row.state.index()], row.capital.code);
    const Municipio& capital = Municipio::capital_of(row.state);
    EXPECT_EQ((Named{capital.name, capital.ibge_code}), row.capital);
    EXPECT_EQ(capital.state, row.state);
    EXPECT_TRUE(capital.is_capital());
    total += row.count;
  }
  EXPECT_EQ(total, table.size());
  EXPECT_EQ(Municipio::count(), total);
  EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const Municipio& m) { return m.is_capital(); }),
            State::COUNT);

  for (std::size_t i = 1; i < table.size(); ++i) {
    const Municipio& a = table[i - 1];
    const Municipio& b = table[i];
    // string_view compares bytes as unsigned char: code point order for UTF-8.
    EXPECT_TRUE(a.state.index() < b.state.index() || (a.state == b.state && a.name < b.name))
        << a.text() << " before " << b.text();
  }

  std::vector<std::uint32_t> codes;
  for (const Municipio& m : table) {
    codes.push_back(m.ibge_code);
    EXPECT_TRUE(m.ibge_code >= 1000000 && m.ibge_code <= 9999999) << m.text();
  }
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "codes are unique";
  EXPECT_EQ(codes.front(), 1100015u);
  EXPECT_EQ(codes.back(), 5300108u);
}

TEST(Municipio, FromIbgeCode) {
  struct Row {
    std::uint32_t code;
    std::string_view name;  // empty: absent
    State state;
    bool capital;
  };
  const Row rows[] = {
      {3550308, "São Paulo", State::SP, true},
      {4117602, "Palmas", State::PR, false},
      {1721000, "Palmas", State::TO, true},
      {5300108, "Brasília", State::DF, true},
      {1100015, "Alta Floresta D'Oeste", State::RO, false},
      {5101837, "Boa Esperança do Norte", State::MT, false},
      {2605459, "Fernando de Noronha", State::PE, false},
      {355030, "", State::AC, false},
      {0, "", State::AC, false},
      {99999999, "", State::AC, false},
      {UINT32_MAX, "", State::AC, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const Municipio* m = Municipio::from_ibge_code(row.code);
    if (row.name.empty()) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ibge_code, row.code);
    EXPECT_EQ(m->name, row.name);
    EXPECT_EQ(m->state, row.state);
    EXPECT_EQ(m->is_capital(), row.capital);
  }
}

// The code index must answer exactly as a scan of the table would, for every code in
// the table and for the neighbours of each that are not in it.
TEST(Municipio, FromIbgeCodeAgreesWithScan) {
  const std::span<const Municipio> table = municipios();
  // What a scan from the first record finds: the first record with each code.
  std::unordered_map<std::uint32_t, const Municipio*> scan;
  for (const Municipio& m : table) scan.emplace(m.ibge_code, &m);
  const auto scanned = [&](std::uint32_t code) -> const Municipio* {
    const auto found = scan.find(code);
    return found == scan.end() ? nullptr : found->second;
  };
  for (const Municipio& m : table) {
    EXPECT_EQ(Municipio::from_ibge_code(m.ibge_code), &m) << m.text();
    for (const std::uint32_t neighbour : {m.ibge_code - 1, m.ibge_code + 1}) {
      EXPECT_EQ(Municipio::from_ibge_code(neighbour), scanned(neighbour)) << neighbour;
    }
  }
}

TEST(Municipio, ByState) {
  const std::span<const Municipio> df = Municipio::by_state(State::DF);
  ASSERT_EQ(df.size(), 1u);
  EXPECT_EQ(&df.front(), &Municipio::capital_of(State::DF));
  EXPECT_EQ(df.front().ibge_code, 5300108u);

  const std::span<const Municipio> sp = Municipio::by_state(State::SP);
  ASSERT_EQ(sp.size(), 645u);
  EXPECT_EQ(sp.front().name, "Adamantina");
  EXPECT_EQ(sp.front().ibge_code, 3500105u);
  EXPECT_EQ(sp.back().name, "Óleo");
  EXPECT_EQ(sp.back().ibge_code, 3533809u);
  const std::string_view sp_tail[] = {"Águas da Prata",   "Águas de Lindóia", "Águas de Santa Bárbara",
                                      "Águas de São Pedro", "Álvares Florence", "Álvares Machado",
                                      "Álvaro de Carvalho", "Óleo"};
  for (std::size_t i = 0; i < std::size(sp_tail); ++i) {
    EXPECT_EQ(sp[sp.size() - std::size(sp_tail) + i].name, sp_tail[i]);
  }
}

TEST(Municipio, SearchByName) {
  struct Row {
    std::string_view query;
    std::vector<Named> expected;
  };
  const std::vector<Named> sao_paulo = {{"São Paulo de Olivença", 1303908},
                                        {"São Paulo do Potengi", 2412609},
                                        {"São Paulo das Missões", 4319307},
                                        {"São Paulo", 3550308}};
  const Row rows[] = {
      {"SÃO PAULO", sao_paulo},
      {"são paulo", sao_paulo},
      {"São Paulo", sao_paulo},
      {"sao", {}},
      {"são paulo ", {sao_paulo[0], sao_paulo[1], sao_paulo[2]}},  // the space counts
      {"rio branco",
       {{"Rio Branco", 1200401},
        {"Visconde do Rio Branco", 3172004},
        {"Rio Branco", 5107206},
        {"Rio Branco do Ivaí", 4122172},
        {"Rio Branco do Sul", 4122206}}},
      {"zz", {{"Ministro Andreazza", 1101203}}},
      {"XIQUE-XIQUE", {{"Xique-Xique", 2933604}}},
      {"OLHO D'ÁGUA", {{"Olho d'Água Grande", 2705903},
                       {"Olho d'Água das Flores", 2705705},
                       {"Olho d'Água do Casado", 2705804},
                       {"Olho d'Água das Cunhãs", 2107407},
                       {"Olho d'Água", 2510402},
                       {"Olho D'Água do Piauí", 2207108},
                       {"Olho d'Água do Borges", 2408409}}},
      {"brasília", {{"Brasília", 5300108}, {"Brasília de Minas", 3108602}}},
      // Whole names (the table's first and last among them), and a query one byte longer
      // than the longest name.
      {"ÓLEO", {{"Óleo", 3533809}}},
      {"ACRELÂNDIA", {{"Acrelândia", 1200013}}},
      {"xambioá", {{"Xambioá", 1722107}}},
      {"vila bela da santíssima trindadex", {}},
      // Runs that cross from one name into the next never match: AC ends with Xapuri,
      // AL starts with Anadia.
      {"xapurianadia", {}},
      {std::string_view("xapuri\0anadia", 13), {}},
      {std::string_view("\0", 1), {}},
      {std::string_view("i\0", 2), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    EXPECT_EQ(named(Municipio::search_by_name(row.query)), row.expected);
  }
}

TEST(Municipio, SearchByNameCounts) {
  struct Row {
    std::string_view query;
    std::size_t count;
  };
  const Row rows[] = {{"d'oeste", 25}, {"D'OESTE", 25}, {"São", 0}, {"a", 0}, {"-", 0}};
  std::size_t counted[std::size(rows)] = {};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string q = lowercase_chars(rows[i].query);
    for (const Municipio& m : municipios()) counted[i] += lowercase_chars(m.name).find(q) != std::string::npos;
  }
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].query);
    const std::size_t found = Municipio::search_by_name(rows[i].query).size();
    if (rows[i].count != 0) {
      EXPECT_EQ(found, rows[i].count);
    }
    EXPECT_EQ(found, counted[i]) << "as many as a per-name search finds";
  }
}

TEST(Municipio, SearchEmptyQueryGivesWholeTable) {
  const std::vector<const Municipio*> all = Municipio::search_by_name("");
  const std::span<const Municipio> table = municipios();
  ASSERT_EQ(all.size(), table.size());
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], &table[i]) << i;
}

// A query longer than every name is answered without a scan; the bound must still let
// the longest names, in any case, find themselves.
TEST(Municipio, SearchAroundTheLongestName) {
  struct Row {
    std::string query;
    std::vector<Named> expected;
  };
  const Named roca{"São Sebastião de Lagoa de Roça", 2515104};
  const Named trindade{"Vila Bela da Santíssima Trindade", 5105507};
  const Row rows[] = {
      {"São Sebastião de Lagoa de Roça", {roca}},
      {"SÃO SEBASTIÃO DE LAGOA DE ROÇA", {roca}},
      {"VILA BELA DA SANTÍSSIMA TRINDADE", {trindade}},
      {"Vila Bela da Santíssima Trindade ", {}},
      {"Vila Bela da Santíssima Trindade" + std::string(1'000'000, 'a'), {}},
      // 33 KELVIN SIGNs: 99 bytes, lowercased to 33 'k's.
      {[] {
         std::string kelvins;
         for (int i = 0; i < 33; ++i) kelvins += "\xE2\x84\xAA";
         return kelvins;
       }(),
       {}},
      {"\xE2\x84\xAA" "UBITSCHEK", {{"Presidente Kubitschek", 3153301}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query.substr(0, 40));
    EXPECT_EQ(named(Municipio::search_by_name(row.query)), row.expected);
  }
}

// The search skips queries longer than three times the longest lowercased name:
// lowercasing never shortens a character to less than a third of its bytes.
TEST(Lowercase, ShortensACharacterAtMostThreefold) {
  std::string encoded;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    encoded.clear();
    if (c < 0x800) {
      encoded += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      encoded += static_cast<char>(0xE0 | (c >> 12));
      encoded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      encoded += static_cast<char>(0xF0 | (c >> 18));
      encoded += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      encoded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    encoded += static_cast<char>(0x80 | (c & 0x3F));
    ASSERT_GE(3 * lowercase_chars(encoded).size(), encoded.size()) << static_cast<std::uint32_t>(c);
  }
}

// The lowercased names compiled into the table are what lowercase_chars makes of the
// names, laid out as the search expects: each name followed by one NUL byte.
TEST(Municipio, PrecomputedLowercaseNames) {
  using municipio_data::LOWER_NAME_STARTS;
  using municipio_data::LOWER_NAMES;
  const std::span<const Municipio> table = municipios();
  ASSERT_EQ(LOWER_NAME_STARTS.size(), table.size() + 1);
  EXPECT_EQ(LOWER_NAME_STARTS.front(), 0u);
  EXPECT_EQ(LOWER_NAME_STARTS.back(), LOWER_NAMES.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::size_t start = LOWER_NAME_STARTS[i];
    const std::size_t end = LOWER_NAME_STARTS[i + 1] - 1;
    ASSERT_LT(start, end) << i;
    EXPECT_EQ(LOWER_NAMES.substr(start, end - start), lowercase_chars(table[i].name)) << table[i].text();
    EXPECT_EQ(LOWER_NAMES[end], '\0') << table[i].text();
  }
}

TEST(Municipio, TextForm) {
  struct Row {
    std::uint32_t code;
    std::string_view text;
  };
  const Row rows[] = {
      {3550308, "São Paulo/SP"},
      {5300108, "Brasília/DF"},
      {2510402, "Olho d'Água/PB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Municipio* m = Municipio::from_ibge_code(row.code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text(), row.text);
    std::ostringstream out;
    out << *m;
    EXPECT_EQ(out.str(), row.text);
  }
}

TEST(Lowercase, Characters) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  const Row rows[] = {
      {"", ""},
      {"ABC xyz 019 @[`{", "abc xyz 019 @[`{"},
      {"SÃO PAULO", "são paulo"},
      {"ÁÂÉÍÓÇÜ", "áâéíóçü"},
      {"\u0130", "i\u0307"},                 // capital I with dot above: the one expansion
      {"\u0130STANBUL", "i\u0307stanbul"},
      {"\u0131", "\u0131"},                  // dotless i has no mapping
      {"\u212A", "k"},                       // Kelvin sign: three bytes become one
      {"\u2126", "\u03C9"},                  // Ohm sign
      {"\u212B", "\u00E5"},                  // Angstrom sign
      {"\u1E9E", "\u00DF"},                  // capital sharp s
      {"\u00DF", "\u00DF"},
      {"\u03A3", "\u03C3"},                  // capital sigma
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3"},  // no final-sigma rule
      {"\u0100\u0101\u0102", "\u0101\u0101\u0103"},              // alternating pairs
      {"\u0178", "\u00FF"},
      {"\u01C5", "\u01C6"},                  // title case Dž
      {"\u023A", "\u2C65"},                  // two bytes become three
      {"\u0401\u042F", "\u0451\u044F"},      // Cyrillic
      {"\u1C90", "\u10D0"},                  // Georgian Mtavruli
      {"\u2160", "\u2170"},                  // Roman numeral one
      {"\u24B6", "\u24D0"},                  // circled A
      {"\uFF21", "\uFF41"},                  // fullwidth A
      {"\U00010400", "\U00010428"},          // Deseret: four bytes
      {"\U0001E900", "\U0001E922"},          // Adlam
      {"\u4E2D\u6587 \U0001F600", "\u4E2D\u6587 \U0001F600"},  // no mapping: unchanged
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(lowercase_chars(row.input), row.expected);
  }
}

TEST(Lowercase, MalformedBytesUnchanged) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  const Row rows[] = {
      {"\x80", "\x80"},                                  // lone continuation byte
      {"\xFF\xFE", "\xFF\xFE"},
      {"\xC3", "\xC3"},                                  // truncated at the end
      {"\xC3" "A", "\xC3" "a"},                          // bad continuation; A still lowered
      {"\xE2\x84", "\xE2\x84"},                          // truncated Kelvin sign
      {"\xE2\x84" "K", "\xE2\x84" "k"},
      {"\xF0\x90\x90", "\xF0\x90\x90"},                  // truncated Deseret capital
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},          // the whole one is lowered
      {"\xC1\x81", "\xC1\x81"},                          // overlong A is not lowered
      {"\xC0\x80", "\xC0\x80"},
      {"\xE0\x81\x81", "\xE0\x81\x81"},                  // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"},                  // surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},          // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", "\xF8\x88\x80\x80\x80"},  // five-byte form
      {"\xC3\x83\xC3", "\xC3\xA3\xC3"},                  // Ã lowered, trailing lead kept
      {"\xC4\xB0\xB0", "i\xCC\x87\xB0"},                 // İ then a stray continuation byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.input)));
    EXPECT_EQ(lowercase_chars(row.input), row.expected);
  }
}

// A sequence cut off by the end of the view is malformed even when the bytes that would
// complete it follow in memory: they are never read.
TEST(Lowercase, StopsAtEndOfInput) {
  struct Row {
    std::string_view whole;
    std::size_t size;
  };
  const Row rows[] = {
      {"\xE2\x84\xAA", 1}, {"\xE2\x84\xAA", 2},  // Kelvin sign
      {"\xC3\x83", 1},                           // Ã
      {"\xF0\x90\x90\x80", 1}, {"\xF0\x90\x90\x80", 2}, {"\xF0\x90\x90\x80", 3},
      {"\xC4\xB0", 1},                           // İ
  };
  for (const Row& row : rows) {
    const std::string_view cut = row.whole.substr(0, row.size);
    SCOPED_TRACE(testing::PrintToString(std::string(cut)));
    EXPECT_EQ(lowercase_chars(cut), cut);
    // The same bytes alone in a heap block of their size, so that an address sanitizer
    // reports any read past them.
    const std::unique_ptr<char[]> alone(new char[row.size]);
    std::copy(cut.begin(), cut.end(), alone.get());
    EXPECT_EQ(lowercase_chars(std::string_view(alone.get(), row.size)), cut);
  }
}

TEST(MunicipioNameKey, FoldsCaseMarksAndSeparators) {
  struct Row {
    std::string_view input;
    std::string_view key;
  };
  const Row rows[] = {
      {"Santa Bárbara d'Oeste", "santa barbara d oeste"},
      {"SANTA BARBARA D OESTE", "santa barbara d oeste"},
      {"  Santa-Bárbara  d\xC2\xB4Oeste. ", "santa barbara d oeste"},            // acute accent sign
      {"santa ba\xCC\x81rbara d\xE2\x80\x99oeste", "santa barbara d oeste"},    // decomposed, ’
      {"MOGI\xE2\x80\x93MIRIM", "mogi mirim"},                                  // en dash
      {"\xC2\xA0S\xC3\x83O\tPAULO\xE2\x80\x83", "sao paulo"},                   // no-break and em spaces
      {"Itapajé", "itapaje"},
      {"\xC4\xB0\xC3\x87\xC3\x95", "ico"},                                      // İÇÕ
      {"a\xFF" "b", "a\xFF" "b"},                                               // a malformed byte is kept
      {"\xCC\x81", ""},                                                         // a lone mark
      {"- . ' `", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(municipio_name_key(row.input), row.key);
  }
}

TEST(MunicipioFromName, FindsByKeyWithinTheState) {
  struct Row {
    std::string_view name;
    State state;
    std::uint32_t code;  // 0: none
  };
  const Row rows[] = {
      {"SANTA BARBARA D OESTE", State::SP, 3545803},
      {"Santa Barbara d'Oeste", State::RJ, 0},
      {"santa barbara", State::SP, 0},
      {"sao paulo", State::SP, 3550308},
      {"Brasilia", State::DF, 5300108},
      {"brasilia", State::GO, 0},
      {"", State::SP, 0},
  };
  std::string scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Municipio* found = Municipio::from_name(row.name, row.state, scratch);
    EXPECT_EQ(found == nullptr ? 0u : found->ibge_code, row.code);
    EXPECT_EQ(Municipio::from_name(row.name, row.state), found);
  }
}

// Every registered name finds its own record: no two names of one state share a key.
TEST(MunicipioFromName, EveryNameFindsItself) {
  std::string scratch;
  for (const Municipio& m : municipios()) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(Municipio::from_name(m.name, m.state, scratch), &m);
  }
}

}  // namespace
}  // namespace quiva
