// Inscrição estadual: each state's number under its own rule, the state given as a
// State or its abbreviation.
#include <string>
#include <vector>

#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "module/states.hpp"
#include "quiva/ie.hpp"

namespace quiva::py {

// One form of one state's number, as _ie_shapes() lists it.
struct IeShape {
  State uf;
  std::string mask;
  std::uint32_t digits;
  std::string prefix;
};

template <>
struct RecordOf<IeShape> {
  static constexpr auto fields = std::make_tuple(field("uf", &IeShape::uf), field("mask", &IeShape::mask),
                                                 field("digits", &IeShape::digits),
                                                 field("prefix", &IeShape::prefix));
};

namespace {

using Uf = OrName<State>;

bool is_valid(std::string_view text, Uf uf) noexcept { return ie::is_valid(text, uf.value); }
std::optional<ie::IeError> is_valid_strict(std::string_view text, Uf uf) noexcept {
  return ie::is_valid_strict(text, uf.value);
}
std::optional<std::string> format(std::string_view text, Uf uf) { return ie::format(text, uf.value); }
std::string remove_symbols(std::string_view text, Uf uf) { return ie::remove_symbols(text, uf.value); }
std::string generate(Uf uf) { return ie::generate(uf.value); }

std::vector<IeShape> shapes() {
  std::vector<IeShape> out;
  for (const State uf : State::ALL)
    for (const ie::Form& form : ie::forms(uf))
      out.push_back({uf, std::string(form.mask), static_cast<std::uint32_t>(form.digit_count()),
                     ie::leading_codes(form)});
  return out;
}

constexpr Signature IS_VALID = function_signature("ie_is_valid", "ie", "uf");
constexpr Signature IS_VALID_STRICT = function_signature("ie_is_valid_strict", "ie", "uf");
constexpr Signature FORMAT = function_signature("ie_format", "ie", "uf");
constexpr Signature REMOVE_SYMBOLS = function_signature("ie_remove_symbols", "ie", "uf");
constexpr Signature GENERATE = function_signature("ie_generate", "uf");
constexpr Signature SHAPES = function_signature("_ie_shapes");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &is_valid>(
        "ie_is_valid(ie, uf)\n--\n\nLenient inscrição estadual validation under the rule of `uf` (a `quiva.State` "
        "or its abbreviation, in any case): keeps the digits (and, for SP, a rural producer's P) and checks "
        "the form of the state with that many digits. \"ISENTO\", which exempt buyers write, is not a number."),
    function<IS_VALID_STRICT, &is_valid_strict>(
        "ie_is_valid_strict(ie, uf)\n--\n\nStrict inscrição estadual validation: the bare digits or the full mask "
        "of one of the state's forms.\nRaises `ValueError` naming the first fault: the word ISENTO (in any case, "
        "with accents or spaces: `IE is ISENTO (exempt)`), length, format, characters, prefix, check digits."),
    function<FORMAT, &format>(
        "ie_format(ie, uf)\n--\n\nFormat an inscrição estadual in the state's mask for its number of digits.\n"
        "Returns `None` if no form of the state has that many digits."),
    function<REMOVE_SYMBOLS, &remove_symbols>(
        "ie_remove_symbols(ie, uf)\n--\n\nRemove all non-digit characters; for SP a rural producer's P is kept "
        "in front."),
    function<GENERATE, &generate>(
        "ie_generate(uf)\n--\n\nGenerate a random valid inscrição estadual of the state's current form, "
        "as bare digits (SP's rural producers aside, never drawn)."),
    function<SHAPES, &shapes>(
        "_ie_shapes()\n--\n\nThe forms of every state's inscrição estadual: uf, mask, digits and leading codes."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> IE_NAMES = NAMES;

}  // namespace quiva::py
