#include "columns/kernels.hpp"

#include <array>
#include <span>
#include <string_view>

#include "quiva/cep.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/municipio.hpp"
#include "quiva/rand.hpp"
#include "quiva/rg.hpp"

namespace quiva::columns {
namespace {

// Runs `each(out, text, row)` over every non-null element; a null gives a null.
// The loop is compiled per layout, and apart for chunks without nulls.
template <class Each>
void over_text(const TextChunk& chunk, Builder& out, Each&& each) {
  if (chunk.length == 0) return;
  if (chunk.all_null) {
    for (std::int64_t i = 0; i < chunk.length; ++i) out.null();
    return;
  }
  with_reader(chunk, [&](const auto& read) {
    if (chunk.validity == nullptr) {
      for (std::int64_t i = 0; i < chunk.length; ++i) each(read(i), i);
      return;
    }
    for (std::int64_t i = 0; i < chunk.length; ++i) {
      if (chunk.is_null(i)) {
        out.null();
        continue;
      }
      each(read(i), i);
    }
  });
}

// A test of each element into a Bool chunk. Without nulls the bits are set straight
// into the bitmap, from locals the compiler keeps in registers.
template <class Test>
void test_each(const TextChunk& chunk, Builder& out, Test&& test) {
  if (chunk.validity != nullptr || chunk.all_null || chunk.length == 0)
    return over_text(chunk, out, [&](std::string_view t, std::int64_t) { out.boolean(test(t)); });
  const auto [bits, first] = out.add_valid_booleans(chunk.length);
  with_reader(chunk, [&, bits = bits, first = first](const auto& read) {
    for (std::int64_t i = 0; i < chunk.length; ++i) {
      const std::int64_t at = first + i;
      bits[at >> 3] = static_cast<std::uint8_t>(bits[at >> 3] | (static_cast<unsigned>(test(read(i))) << (at & 7)));
    }
  });
}

// The four lenient and strict operations every document module offers.
template <class Document>
void run_document(int which, const TextChunk& chunk, Builder& out) {
  switch (which) {
    case 0: test_each(chunk, out, [](std::string_view t) { return Document::is_valid(t); }); break;
    case 1: test_each(chunk, out, [](std::string_view t) { return !Document::is_valid_strict(t); }); break;
    case 2:
      over_text(chunk, out, [&](std::string_view t, std::int64_t) {
        std::array<char, Document::FORMATTED> formatted;
        if (Document::format_into(t, formatted)) out.text({formatted.data(), formatted.size()}); else out.null();
      });
      break;
    default: over_text(chunk, out, [&](std::string_view t, std::int64_t) { out.text(Document::remove_symbols(t)); });
  }
}

struct CpfRules {
  static constexpr std::size_t FORMATTED = 14;
  static bool format_into(std::string_view t, std::span<char, FORMATTED> out) noexcept { return cpf::format_into(t, out); }
  static bool is_valid(std::string_view t) noexcept { return cpf::is_valid(t); }
  static auto is_valid_strict(std::string_view t) noexcept { return cpf::is_valid_strict(t); }
  static auto format(std::string_view t) { return cpf::format(t); }
  static auto remove_symbols(std::string_view t) { return cpf::remove_symbols(t); }
};
struct CnpjRules {
  static constexpr std::size_t FORMATTED = 18;
  static bool format_into(std::string_view t, std::span<char, FORMATTED> out) noexcept { return cnpj::format_into(t, out); }
  static bool is_valid(std::string_view t) noexcept { return cnpj::is_valid(t); }
  static auto is_valid_strict(std::string_view t) noexcept { return cnpj::is_valid_strict(t); }
  static auto format(std::string_view t) { return cnpj::format(t); }
  static auto remove_symbols(std::string_view t) { return cnpj::remove_symbols(t); }
};
struct CepRules {
  static constexpr std::size_t FORMATTED = 9;
  static bool format_into(std::string_view t, std::span<char, FORMATTED> out) noexcept { return cep::format_into(t, out); }
  static bool is_valid(std::string_view t) noexcept { return cep::is_valid(t); }
  static auto is_valid_strict(std::string_view t) noexcept { return cep::is_valid_strict(t); }
  static auto format(std::string_view t) { return cep::format(t); }
  static auto remove_symbols(std::string_view t) { return cep::remove_symbols(t); }
};

// An operation that needs each row's uf: a row with no uf gives a null.
template <class Each>
void over_text_with_uf(const TextChunk& chunk, const Ufs& ufs, std::int64_t first_row, Builder& out, Each&& each) {
  over_text(chunk, out, [&](std::string_view t, std::int64_t i) {
    const std::optional<State> uf = ufs.at(first_row + i);
    if (uf) each(t, *uf); else out.null();
  });
}

}  // namespace

OutKind out_kind(Op op) noexcept {
  switch (op) {
    case Op::CpfIsValid: case Op::CpfIsValidStrict: case Op::CnpjIsValid: case Op::CnpjIsValidStrict:
    case Op::CepIsValid: case Op::CepIsValidStrict: case Op::RgIsValid: case Op::RgIsValidStrict:
      return OutKind::Bool;
    case Op::MunicipioCode: return OutKind::Int32;
    case Op::UfCodes: return OutKind::Bytes;
    default: return OutKind::Text;
  }
}

Want input_kind(Op op) noexcept {
  return op == Op::MunicipioName || op == Op::MunicipioState ? Want::Integers : Want::Text;
}

bool needs_uf(Op op) noexcept {
  switch (op) {
    case Op::RgIsValid: case Op::RgIsValidStrict: case Op::RgFormat: case Op::RgRemoveSymbols:
    case Op::MunicipioCode:
      return true;
    default: return false;
  }
}

void run_text(Op op, const TextChunk& chunk, const Ufs& ufs, std::int64_t first_row, Builder& out) {
  const auto index = static_cast<int>(op);
  out.reserve(chunk.length, op == Op::CnpjFormat ? 18 : 14);
  switch (op) {
    case Op::CpfIsValid: case Op::CpfIsValidStrict: case Op::CpfFormat: case Op::CpfRemoveSymbols:
      return run_document<CpfRules>(index - static_cast<int>(Op::CpfIsValid), chunk, out);
    case Op::CnpjIsValid: case Op::CnpjIsValidStrict: case Op::CnpjFormat: case Op::CnpjRemoveSymbols:
      return run_document<CnpjRules>(index - static_cast<int>(Op::CnpjIsValid), chunk, out);
    case Op::CepIsValid: case Op::CepIsValidStrict: case Op::CepFormat: case Op::CepRemoveSymbols:
      return run_document<CepRules>(index - static_cast<int>(Op::CepIsValid), chunk, out);
    case Op::CepState:
      // The state of the CEP the lenient reading gives.
      return over_text(chunk, out, [&](std::string_view t, std::int64_t) {
        const auto formatted = cep::format(t);
        if (!formatted) return out.null();
        const auto parsed = cep::parse(*formatted);
        const auto state = parsed.ok() ? parsed.value().state() : std::nullopt;
        if (state) out.text(state->abbreviation()); else out.null();
      });
    case Op::RgIsValid:
      return over_text_with_uf(chunk, ufs, first_row, out, [&](std::string_view t, State uf) { out.boolean(rg::is_valid(t, uf)); });
    case Op::RgIsValidStrict:
      return over_text_with_uf(chunk, ufs, first_row, out,
                               [&](std::string_view t, State uf) { out.boolean(!rg::is_valid_strict(t, uf)); });
    case Op::RgFormat:
      return over_text_with_uf(chunk, ufs, first_row, out, [&](std::string_view t, State uf) {
        const auto formatted = rg::format(t, uf);
        if (formatted) out.text(*formatted); else out.null();
      });
    case Op::RgRemoveSymbols:
      return over_text_with_uf(chunk, ufs, first_row, out,
                               [&](std::string_view t, State uf) { out.text(rg::remove_symbols(t, uf)); });
    case Op::MunicipioCode: {
      std::string scratch;
      return over_text_with_uf(chunk, ufs, first_row, out, [&](std::string_view t, State uf) {
        const Municipio* found = Municipio::from_name(t, uf, scratch);
        if (found != nullptr) out.int32(static_cast<std::int32_t>(found->ibge_code)); else out.null();
      });
    }
    case Op::UfCodes:
      return over_text(chunk, out, [&](std::string_view t, std::int64_t) {
        const auto state = State::from_abbreviation(t);
        out.byte(state ? state->index() : NO_STATE);
      });
    default: fail_internal("internal error: a text operation was asked for integers");
  }
}

void run_integers(Op op, const IntChunk& chunk, Builder& out) {
  out.reserve(chunk.length, 16);
  for (std::int64_t i = 0; i < chunk.length; ++i) {
    const std::optional<std::uint32_t> code = chunk.is_null(i) ? std::nullopt : chunk.code(i);
    const Municipio* found = code ? Municipio::from_ibge_code(*code) : nullptr;
    if (found == nullptr) {
      out.null();
    } else if (op == Op::MunicipioName) {
      out.text(found->name);
    } else {
      out.text(found->state.abbreviation());
    }
  }
}

void generate(Generated what, std::int64_t count, std::uint8_t cnpj_kind, Builder& out) {
  RandomSource source = RandomSource::seeded();
  switch (what) {
    case Generated::Cpf: return cpf::generate_many_from(source, out.add_fixed_width_texts(count, 11));
    case Generated::Cnpj:
      return cnpj::generate_many_from(source, static_cast<cnpj::CnpjKind>(cnpj_kind), out.add_fixed_width_texts(count, 14));
    case Generated::Cep: return cep::generate_many_from(source, out.add_fixed_width_texts(count, 8));
  }
}

}  // namespace quiva::columns
