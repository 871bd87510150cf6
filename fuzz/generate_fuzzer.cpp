// Fuzzes the generators through their seeded entry points: the input chooses the seed,
// the bounds of the bounded draws and the region, state and kind asked for. Every
// generated value must pass its strict parse and carry what was asked for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.hpp"
#include "quiva/cep.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/rand.hpp"
#include "quiva/rg.hpp"
#include "quiva/state.hpp"

namespace {

// Reads the input front to back; past its end every read gives zeros.
class Reader {
 public:
  explicit Reader(std::string_view data) noexcept : data_(data) {}

  template <class T>
  T take() noexcept {
    T value{};
    const std::size_t n = data_.size() < sizeof value ? data_.size() : sizeof value;
    std::memcpy(&value, data_.data(), n);
    data_.remove_prefix(n);
    return value;
  }

 private:
  std::string_view data_;
};

void check_draws(quiva::RandomSource& source, Reader& reader) {
  const auto n64 = reader.take<std::uint64_t>();
  const auto n32 = reader.take<std::uint32_t>();
  const auto n8 = reader.take<std::uint8_t>();
  if (n64 != 0) FUZZ_REQUIRE(source.below(n64) < n64);
  if (n32 != 0) FUZZ_REQUIRE(source.below_u32(n32) < n32);
  if (n8 != 0) FUZZ_REQUIRE(source.below_u8(n8) < n8);
}

void check_cpf(quiva::RandomSource& source, std::uint8_t choice) {
  using namespace quiva::cpf;
  const Cpf any = generate_from(source);
  FUZZ_REQUIRE(parse(any.as_str()).ok() && parse(any.as_str()).value() == any);
  const FiscalRegion region = from_digit(choice % FISCAL_REGION_COUNT);
  const Cpf in_region = generate_for_region_from(source, region);
  FUZZ_REQUIRE(parse(in_region.as_str()).ok());
  FUZZ_REQUIRE(in_region.fiscal_region() == region);
}

void check_cnpj(quiva::RandomSource& source, std::uint8_t choice) {
  using namespace quiva::cnpj;
  const CnpjKind kind = choice % 2 == 0 ? CnpjKind::Numeric : CnpjKind::Alphanumeric;
  const Cnpj any = generate_from(source, kind);
  FUZZ_REQUIRE(parse(any.as_str()).ok() && parse(any.as_str()).value() == any);
  // An alphanumeric draw is redrawn until it holds a letter, so the kind always matches.
  FUZZ_REQUIRE(any.kind() == kind);
  const Cnpj matriz = generate_matriz_from(source, kind);
  FUZZ_REQUIRE(parse(matriz.as_str()).ok());
  FUZZ_REQUIRE(matriz.kind() == kind && matriz.establishment_type() == EstablishmentType::Matriz);
}

void check_cep(quiva::RandomSource& source, std::uint8_t choice) {
  using namespace quiva::cep;
  const Cep any = generate_from(source);
  FUZZ_REQUIRE(parse(any.as_str()).ok() && parse(any.as_str()).value() == any);
  const PostalRegion region = postal_region_from_digit(choice % POSTAL_REGION_COUNT);
  const Cep in_region = generate_for_region_from(source, region);
  FUZZ_REQUIRE(parse(in_region.as_str()).ok() && in_region.postal_region() == region);
  const quiva::State state = quiva::State::from_index(choice % quiva::State::COUNT);
  const Cep in_state = generate_for_state_from(source, state);
  FUZZ_REQUIRE(parse(in_state.as_str()).ok() && in_state.state() == state);
}

void check_rg(quiva::RandomSource& source, std::uint8_t choice) {
  using namespace quiva::rg;
  const quiva::State uf = quiva::State::from_index(choice % quiva::State::COUNT);
  const auto generated = generate_from(source, uf);
  if (uf != quiva::State::SP) {
    FUZZ_REQUIRE(!generated.ok() && generated.error() == RgError::GenerationUnsupported);
    return;
  }
  FUZZ_REQUIRE(generated.ok());
  const Rg& rg = generated.value();
  FUZZ_REQUIRE(rg.uf() == uf);
  FUZZ_REQUIRE(parse(rg.as_str(), uf).ok() && parse(rg.as_str(), uf).value() == rg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader reader(quiva_fuzz::as_text(data, size));
  const auto seed = reader.take<std::uint64_t>();
  const auto choice = reader.take<std::uint8_t>();
  quiva::RandomSource source = quiva::RandomSource::from_seed(seed);
  check_draws(source, reader);
  check_cpf(source, choice);
  check_cnpj(source, choice);
  check_cep(source, choice);
  check_rg(source, choice);
  return 0;
}
